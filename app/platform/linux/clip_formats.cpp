#include "platform/linux/clip_formats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace tavelo {

QString clipFormatOf(const QByteArray &offered)
{
    if (offered == "UTF8_STRING" || offered == "STRING" || offered == "TEXT" || offered == "COMPOUND_TEXT")
        return QStringLiteral("text/plain");
    return QString::fromUtf8(offered);
}

QByteArray imageFormatToRead(const QList<QByteArray> &offered)
{
    if (offered.contains("image/png"))
        return QByteArrayLiteral("image/png");
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QByteArray &name : offered)
        if (name.startsWith("image/") && readable.contains(name))
            return name;
    return {};
}

QByteArray imageAsPng(const QByteArray &data, const QByteArray &format)
{
    if (format == "image/png")
        return data;
    const QImage decoded = QImage::fromData(data);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (decoded.isNull() || !decoded.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace tavelo
