#pragma once

#include <QByteArray>

namespace tavelo {

// Whether `bytes` is a whole PNG file: the signature, an image header with a
// width and height of at least one pixel, image data, every chunk within the
// bytes with a matching checksum, up to the end chunk. Read without decoding,
// so a huge image costs no more than a pass over its bytes; random bytes, a
// cut-off transfer or damaged data fail.
bool isCompletePng(const QByteArray &bytes);

// What keeps PNG bytes from being an image.
enum class PngFault {
    None,
    NotWholeFile, // isCompletePng says no
    BrokenImageData, // whole chunks, but the image in them does not decode
};

// isCompletePng, then the image data decoded as a PNG decoder reads it
// (inflated, every row's filter type valid, as many bytes as the header's
// size and format need) without keeping the pixels: the cost is one pass
// over the decoded bytes, not their memory. An image of more than
// kMaxDecodeCheckBytes decoded is judged by its chunks alone.
PngFault findPngFault(const QByteArray &bytes);

constexpr qint64 kMaxDecodeCheckBytes = qint64(1) << 30;

} // namespace tavelo
