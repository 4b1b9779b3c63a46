/*
 * Translates between clipboard format names and the bytes behind them, in both directions. For
 * reading, it maps offered names, picks an image format and converts the image to PNG; for
 * offering, it pairs a text or a list of files with several format names.
 */
#include "platform/linux/clip_formats.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QUrl>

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
    // Without PNG, the order of the offer decides: the first image type with a Qt reader wins.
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
    // Qt detects the format from the data itself; the `format` argument only serves the PNG
    // shortcut above.
    const QImage decoded = QImage::fromData(data);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (decoded.isNull() || !decoded.save(&buffer, "PNG"))
        return {};
    return png;
}

QList<ClipFormat> textClipFormats(const QByteArray &utf8)
{
    return { { "text/plain;charset=utf-8", utf8 }, { "text/plain", utf8 }, { "UTF8_STRING", utf8 }, { "TEXT", utf8 } };
}

QList<ClipFormat> fileClipFormats(const QStringList &paths)
{
    QByteArray uris;
    QByteArray gnome("copy");
    for (const QString &path : paths) {
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        uris += url + "\r\n";
        // The newline goes before each URL, so this list has none at its end, unlike the URI list.
        gnome += '\n' + url;
    }
    return { { "text/uri-list", uris }, { "x-special/gnome-copied-files", gnome } };
}

} // namespace tavelo
