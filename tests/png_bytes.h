#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <initializer_list>
#include <utility>

namespace tavelo::testing {

// PNG files built byte by byte, so a test can give one whole chunks (right
// lengths and checksums) around image data of its choice.

// One chunk: length, type, data, checksum.
inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += type + data;
    const QByteArray checked = type + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(checked.constData()), uInt(checked.size()));
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(quint32(crc), tail.data());
    return chunk + tail;
}

inline QByteArray pngHeader(quint32 width, quint32 height, int bitDepth, int colourType, bool interlaced = false)
{
    QByteArray data(13, '\0');
    qToBigEndian<quint32>(width, data.data());
    qToBigEndian<quint32>(height, data.data() + 4);
    data[8] = char(bitDepth);
    data[9] = char(colourType);
    data[12] = char(interlaced ? 1 : 0);
    return pngChunk("IHDR", data);
}

// The image data as PNG stores it: the decoded rows (each a filter type and
// its bytes) compressed with zlib.
inline QByteArray zlibStream(const QByteArray &rows)
{
    return qCompress(rows).mid(4); // qCompress puts the length in front
}

// A PNG file of these chunks between the signature and the end chunk.
inline QByteArray pngFile(std::initializer_list<QByteArray> chunks)
{
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    for (const QByteArray &chunk : chunks)
        file += chunk;
    return file + pngChunk("IEND", {});
}

} // namespace tavelo::testing
