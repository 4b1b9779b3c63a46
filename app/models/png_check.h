#pragma once

#include <QByteArray>

namespace tavelo {

// Whether `bytes` is a whole PNG file: the signature, an image header with a
// width and height of at least one pixel, image data, every chunk within the
// bytes with a matching checksum, up to the end chunk. Read without decoding,
// so a huge image costs no more than a pass over its bytes; random bytes, a
// cut-off transfer or damaged data fail.
bool isCompletePng(const QByteArray &bytes);

} // namespace tavelo
