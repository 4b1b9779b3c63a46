#include "platform/linux/qt_system_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace tavelo {

QtSystemClipboard::QtSystemClipboard(QObject *parent) : SystemClipboard(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &SystemClipboard::changed);
}

std::optional<QString> QtSystemClipboard::text() const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    // Only a plain text counts: QMimeData::hasText() also accepts a list of
    // file URLs (a copied file), which is not a text the user copied.
    if (!mime || !mime->hasFormat(QStringLiteral("text/plain")))
        return std::nullopt;
    return mime->text();
}

std::optional<QByteArray> QtSystemClipboard::imagePng() const
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return std::nullopt;
    if (mime->hasFormat(QStringLiteral("image/png"))) {
        QByteArray png = mime->data(QStringLiteral("image/png"));
        if (!png.isEmpty())
            return png;
    }
    if (!mime->hasImage())
        return std::nullopt;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

bool QtSystemClipboard::setText(const QString &text)
{
    auto *mime = new QMimeData;
    mime->setText(text);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool QtSystemClipboard::setFiles(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls.append(url);
        gnome += '\n' + url.toEncoded();
    }
    mime->setUrls(urls);
    mime->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

} // namespace tavelo
