#include <QByteArray>

#include <gtest/gtest.h>

#include "models/png_check.h"

using namespace tavelo;

namespace {

// A whole 1 x 1 RGB PNG.
const QByteArray kPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc000"
    "0003010100c9fe92ef0000000049454e44ae426082");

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
    const PngCase cases[] = {
        {"whole", kPng, true},
        {"bytes after the end chunk", kPng + QByteArray("trailing"), true},
        {"empty", QByteArray(), false},
        {"signature only", kPng.left(8), false},
        {"random bytes", QByteArray("\x13\x37 this is not an image", 23), false},
        {"cut before the end chunk", kPng.left(kPng.size() - 12), false},
        {"cut inside the image data", kPng.left(45), false},
        {"damaged image data", withByteChanged(kPng, 45), false},
        {"damaged checksum", withByteChanged(kPng, kPng.size() - 1), false},
        // Width 0 (the header's checksum no longer matches either, which also fails).
        {"zero width", withByteChanged(kPng, 19), false},
        {"no image data", kPng.left(33) + kPng.right(12), false},
        {"a chunk length beyond the bytes", kPng.left(33) + QByteArray::fromHex("7fffffff") + "IDAT", false},
    };
    for (const PngCase &c : cases)
        EXPECT_EQ(isCompletePng(c.bytes), c.whole) << c.name;
}
