/*
 * Feeds tables of PNG bytes to two checks. isCompletePng gets mostly cut or altered copies of one
 * whole 1 x 1 file; findPngFault also gets files with correct chunks around image data that does
 * not decode, built with the helpers from png_bytes.h. Each row carries the expected answer and a
 * name that the failure message prints, so a new case is just a new row.
 */
#include <QByteArray>

#include <gtest/gtest.h>

#include "models/png_check.h"
#include "png_bytes.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// A whole 1 x 1 RGB PNG.
const QByteArray kPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc000"
    "0003010100c9fe92ef0000000049454e44ae426082");

// Works on a copy and flips the lowest bit, so the byte always differs and the length stays the
// same. The position must lie inside the bytes.
QByteArray withByteChanged(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

struct PngCase {
    const char *name;
    QByteArray bytes;
    bool whole;
};

} // namespace

TEST(PngCheck, WholeFilesPassAndDamagedOnesFail)
{
    // Offsets in the 69 bytes of kPng: the signature ends at 8 and the header chunk at 33, the 12
    // bytes of image data run from 41 to 52, and the end chunk is the last 12. So left(45) keeps 4
    // of the image bytes, and flipping byte 19 turns the width from 1 to 0.
    const PngCase cases[] = {
        { "whole", kPng, true },
        { "bytes after the end chunk", kPng + QByteArray("trailing"), true },
        { "empty", QByteArray(), false },
        { "signature only", kPng.left(8), false },
        { "random bytes", QByteArray("\x13\x37 this is not an image", 23), false },
        { "cut before the end chunk", kPng.left(kPng.size() - 12), false },
        { "cut inside the image data", kPng.left(45), false },
        { "damaged image data", withByteChanged(kPng, 45), false },
        { "damaged checksum", withByteChanged(kPng, kPng.size() - 1), false },
        // Width 0 (the header's checksum no longer matches either, which also fails).
        { "zero width", withByteChanged(kPng, 19), false },
        { "no image data", kPng.left(33) + kPng.right(12), false },
        { "a chunk length beyond the bytes", kPng.left(33) + QByteArray::fromHex("7fffffff") + "IDAT", false },
    };
    for (const PngCase &c : cases)
        EXPECT_EQ(isCompletePng(c.bytes), c.whole) << c.name;
}

namespace {

// Decoded rows: a filter type, then the row's bytes.
QByteArray rows(std::initializer_list<std::pair<char, QByteArray>> list)
{
    // No separators or lengths are added: { 0, "ab" }, { 0, "cd" } gives six bytes, and only the
    // header says how to divide them into rows.
    QByteArray out;
    for (const auto &[filter, bytes] : list)
        out += filter + bytes;
    return out;
}

struct FaultCase {
    const char *name;
    QByteArray bytes;
    PngFault fault;
};

} // namespace

// Whole chunks are not enough: the image in them must decode, as a viewer
// would read it, or its card stays blank.
TEST(PngCheck, ImageDataMustDecode)
{
    // Three RGB pixels take 9 bytes and the filter type 1 more, so a row is 10 bytes and left(10)
    // below drops exactly the second row.
    const QByteArray rgb3x2 = rows({ { 0, QByteArray(9, '\x40') }, { 1, QByteArray(9, '\x01') } });
    const QByteArray header = pngHeader(3, 2, 8, 2);
    const QByteArray good = zlibStream(rgb3x2);
    // A 64 x 64 grey image of varied bytes, so its stream is long enough to cut.
    QByteArray grey64;
    for (int y = 0; y < 64; ++y) {
        grey64 += char(0);
        for (int x = 0; x < 64; ++x)
            grey64 += char((x * 7 + y * 13) ^ (x * y));
    }
    const QByteArray greyStream = zlibStream(grey64);
    // 2 x 2 grey, interlaced: Adam7 passes 1, 6 and 7 hold 1, 1 and 2 pixels.
    const QByteArray adam7 = rows({ { 0, "a" }, { 0, "b" }, { 0, "cd" } });
    // Two colours of 3 bytes each. At 1 bit per pixel a row of 3 pixels fits in one byte: 0x80
    // holds the indices 1, 0, 0 and 0x40 holds 0, 1, 0.
    const QByteArray palette = pngChunk("PLTE", QByteArray(6, '\x7f'));
    const QByteArray paletteRows = zlibStream(rows({ { 0, "\x80" }, { 0, "\x40" } }));

    // None means that no fault was found, not that the image was decoded: the 100000 x 100000
    // case, 40 billion bytes of pixels, gets it with data for six pixels. The plain rows marked as
    // interlaced do not fit the passes, which need 7 bytes where these rows hold 6.
    const FaultCase cases[] = {
        { "a whole 1 x 1 file", kPng, PngFault::None },
        { "RGB rows", pngFile({ header, pngChunk("IDAT", good) }), PngFault::None },
        { "image data in two chunks",
            pngFile({ header, pngChunk("IDAT", good.left(5)), pngChunk("IDAT", good.mid(5)) }), PngFault::None },
        { "bytes beyond the last row", pngFile({ header, pngChunk("IDAT", zlibStream(rgb3x2 + "more")) }),
            PngFault::None },
        { "interlaced", pngFile({ pngHeader(2, 2, 8, 0, true), pngChunk("IDAT", zlibStream(adam7)) }), PngFault::None },
        { "palette image", pngFile({ pngHeader(3, 2, 1, 3), palette, pngChunk("IDAT", paletteRows) }), PngFault::None },
        { "too large to check", pngFile({ pngHeader(100000, 100000, 8, 6), pngChunk("IDAT", good) }), PngFault::None },
        { "cut chunks", kPng.left(kPng.size() - 12), PngFault::NotWholeFile },
        { "not deflate data", pngFile({ header, pngChunk("IDAT", QByteArray("\x78\x9c\xff\xff\xff\xff", 6)) }),
            PngFault::BrokenImageData },
        { "a row missing", pngFile({ header, pngChunk("IDAT", zlibStream(rgb3x2.left(10))) }),
            PngFault::BrokenImageData },
        { "a stream cut short",
            pngFile({ pngHeader(64, 64, 8, 0), pngChunk("IDAT", greyStream.left(greyStream.size() / 2)) }),
            PngFault::BrokenImageData },
        { "no filter type 5",
            pngFile({ header,
                pngChunk("IDAT", zlibStream(rows({ { 0, QByteArray(9, 'x') }, { 5, QByteArray(9, 'x') } }))) }),
            PngFault::BrokenImageData },
        { "interlaced rows read as plain ones",
            pngFile({ pngHeader(2, 2, 8, 0, true), pngChunk("IDAT", zlibStream(rows({ { 0, "ab" }, { 0, "cd" } }))) }),
            PngFault::BrokenImageData },
        { "a palette image without its palette", pngFile({ pngHeader(3, 2, 1, 3), pngChunk("IDAT", paletteRows) }),
            PngFault::BrokenImageData },
        { "a depth RGB does not have", pngFile({ pngHeader(3, 2, 4, 2), pngChunk("IDAT", good) }),
            PngFault::BrokenImageData },
        { "image data in two runs",
            pngFile(
                { header, pngChunk("IDAT", good.left(5)), pngChunk("tEXt", "a\0b"), pngChunk("IDAT", good.mid(5)) }),
            PngFault::BrokenImageData },
    };
    for (const FaultCase &c : cases)
        EXPECT_EQ(findPngFault(c.bytes), c.fault) << c.name;
}
