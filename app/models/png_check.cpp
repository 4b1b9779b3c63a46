#include "models/png_check.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace tavelo {

namespace {

// The CRC-32 of PNG chunks (the polynomial of ISO 3309, as zlib uses it).
const std::array<quint32, 256> &crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

quint32 crc32(const uchar *data, qsizetype size)
{
    const auto &table = crcTable();
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;
constexpr quint32 kMaxChunkLength = 0x7FFFFFFFu;

} // namespace

bool isCompletePng(const QByteArray &bytes)
{
    if (bytes.size() < kSignatureSize || !bytes.startsWith(QByteArray(kSignature, kSignatureSize)))
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    qsizetype at = kSignatureSize;
    bool first = true;
    bool imageData = false;
    while (bytes.size() - at >= 12) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > kMaxChunkLength || quint64(length) + 12 > quint64(bytes.size() - at))
            return false;
        const uchar *type = data + at + 4;
        const uchar *body = type + 4;
        if (qFromBigEndian<quint32>(body + length) != crc32(type, qsizetype(length) + 4))
            return false;
        const QByteArray name(reinterpret_cast<const char *>(type), 4);
        if (first) {
            // The header comes first: width and height of at least one pixel.
            if (name != "IHDR" || length != 13 || qFromBigEndian<quint32>(body) == 0
                || qFromBigEndian<quint32>(body + 4) == 0)
                return false;
            first = false;
        } else if (name == "IDAT") {
            imageData = true;
        } else if (name == "IEND") {
            return imageData;
        }
        at += qsizetype(length) + 12;
    }
    return false; // ended before the end chunk
}

namespace {

struct PngHeader {
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
};

// The header of a whole PNG file, if its fields name a format that exists.
std::optional<PngHeader> readHeader(const uchar *ihdr)
{
    PngHeader h;
    h.width = qFromBigEndian<quint32>(ihdr);
    h.height = qFromBigEndian<quint32>(ihdr + 4);
    h.bitDepth = ihdr[8];
    h.colourType = ihdr[9];
    const int compression = ihdr[10];
    const int filter = ihdr[11];
    const int interlace = ihdr[12];
    if (compression != 0 || filter != 0 || interlace > 1)
        return std::nullopt;
    h.interlaced = interlace == 1;
    const int d = h.bitDepth;
    bool depthFits = false;
    switch (h.colourType) {
    case 0: // grey
        depthFits = d == 1 || d == 2 || d == 4 || d == 8 || d == 16;
        break;
    case 3: // palette
        depthFits = d == 1 || d == 2 || d == 4 || d == 8;
        break;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        depthFits = d == 8 || d == 16;
        break;
    default:
        break;
    }
    if (!depthFits)
        return std::nullopt;
    return h;
}

int channels(int colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The decoded stream's rows: one filter type byte, then the row's bytes;
// for an interlaced image, the seven passes of Adam7 one after the other
// (an empty pass has no rows).
class RowWalker {
public:
    explicit RowWalker(const PngHeader &h)
        : m_bitsPerPixel(quint64(channels(h.colourType)) * quint64(h.bitDepth))
    {
        static constexpr int kAdam7[7][4] = { { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 },
            { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 } };
        const auto span = [](quint32 size, int start, int step) -> quint64 {
            return size > quint32(start) ? (quint64(size) - quint64(start) + quint64(step) - 1) / quint64(step) : 0;
        };
        if (!h.interlaced) {
            addPass(h.width, h.height);
        } else {
            for (const auto &p : kAdam7)
                addPass(span(h.width, p[0], p[2]), span(h.height, p[1], p[3]));
        }
        // Saturating: a header may promise more than any file could hold.
        for (const Pass &p : m_passes) {
            quint64 bytes = 0;
            if (__builtin_mul_overflow(p.rows, p.rowBytes + 1, &bytes)
                || __builtin_add_overflow(m_total, bytes, &m_total))
                m_total = std::numeric_limits<quint64>::max();
        }
        startPass();
    }

    quint64 total() const { return m_total; }
    bool complete() const { return m_seen >= m_total; }

    // Takes the next decoded bytes; false at a filter type that does not exist.
    bool take(const uchar *data, qsizetype size)
    {
        qsizetype at = 0;
        while (at < size && !complete()) {
            if (m_leftInRow == 0) {
                if (data[at] > 4)
                    return false;
                ++at;
                ++m_seen;
                m_leftInRow = m_passes[m_pass].rowBytes;
                if (m_leftInRow == 0)
                    endRow();
                continue;
            }
            const quint64 step = std::min<quint64>(m_leftInRow, quint64(size - at));
            at += qsizetype(step);
            m_seen += step;
            m_leftInRow -= step;
            if (m_leftInRow == 0)
                endRow();
        }
        return true;
    }

private:
    struct Pass {
        quint64 rows = 0;
        quint64 rowBytes = 0;
    };

    void addPass(quint64 width, quint64 height)
    {
        if (width > 0 && height > 0)
            m_passes.push_back({ height, (width * m_bitsPerPixel + 7) / 8 });
    }
    void startPass() { m_rowsLeft = m_pass < m_passes.size() ? m_passes[m_pass].rows : 0; }
    void endRow()
    {
        if (--m_rowsLeft == 0) {
            ++m_pass;
            startPass();
        }
    }

    quint64 m_bitsPerPixel;
    std::vector<Pass> m_passes;
    quint64 m_total = 0;
    quint64 m_seen = 0;
    std::size_t m_pass = 0;
    quint64 m_rowsLeft = 0;
    quint64 m_leftInRow = 0; // 0: the next byte is a row's filter type
};

// Inflates the image data chunk by chunk and walks its rows; true when every
// row the header promises is there with a valid filter type.
bool imageDataDecodes(const PngHeader &header, const std::vector<std::pair<const uchar *, quint32>> &chunks)
{
    RowWalker rows(header);
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return false;
    std::array<uchar, 64 * 1024> out;
    bool ok = true;
    bool ended = false;
    for (const auto &[data, length] : chunks) {
        zs.next_in = const_cast<uchar *>(data);
        zs.avail_in = length;
        while (ok && !ended && !rows.complete()) {
            zs.next_out = out.data();
            zs.avail_out = uInt(out.size());
            const int result = inflate(&zs, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(out.size() - zs.avail_out);
            if (!rows.take(out.data(), produced))
                ok = false;
            else if (result == Z_STREAM_END)
                ended = true;
            else if (result == Z_BUF_ERROR || (result == Z_OK && zs.avail_in == 0 && zs.avail_out != 0))
                break; // this chunk is used up: on to the next
            else if (result != Z_OK)
                ok = false; // damaged data, a dictionary PNG does not have, no memory
        }
        if (!ok || ended || rows.complete())
            break;
    }
    inflateEnd(&zs);
    // Bytes beyond the last row are ignored, as decoders do.
    return ok && rows.complete();
}

} // namespace

PngFault findPngFault(const QByteArray &bytes)
{
    if (!isCompletePng(bytes))
        return PngFault::NotWholeFile;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const std::optional<PngHeader> header = readHeader(data + kSignatureSize + 8);
    if (!header)
        return PngFault::BrokenImageData;
    // The chunks are whole (checked above); collect the image data.
    std::vector<std::pair<const uchar *, quint32>> imageData;
    bool palette = false;
    bool dataEnded = false;
    for (qsizetype at = kSignatureSize; bytes.size() - at >= 12;) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        const QByteArray name(reinterpret_cast<const char *>(data + at + 4), 4);
        if (name == "IDAT") {
            if (dataEnded)
                return PngFault::BrokenImageData; // image data in two separate runs
            if (header->colourType == 3 && !palette)
                return PngFault::BrokenImageData; // a palette image without its palette
            imageData.emplace_back(data + at + 8, length);
        } else {
            if (name == "PLTE")
                palette = true;
            dataEnded = !imageData.empty();
            if (name == "IEND")
                break;
        }
        at += qsizetype(length) + 12;
    }
    if (RowWalker(*header).total() > quint64(kMaxDecodeCheckBytes))
        return PngFault::None;
    return imageDataDecodes(*header, imageData) ? PngFault::None : PngFault::BrokenImageData;
}

} // namespace tavelo
