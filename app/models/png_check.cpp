#include "models/png_check.h"

#include <QtEndian>

#include <array>

namespace tavelo {

namespace {

// The CRC-32 of PNG chunks (the polynomial of ISO 3309, as zlib uses it).
const std::array<quint32, 256> &crcTable()
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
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

} // namespace tavelo
