#include "platform/linux/qt_system_clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace tavelo {

namespace {

std::optional<QByteArray> imagePngOf(const QMimeData &mime)
{
    if (mime.hasFormat(QStringLiteral("image/png"))) {
        QByteArray png = mime.data(QStringLiteral("image/png"));
        if (!png.isEmpty())
            return png;
    }
    if (!mime.hasImage())
        return std::nullopt;
    const QImage image = qvariant_cast<QImage>(mime.imageData());
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

} // namespace

QtSystemClipboard::QtSystemClipboard(QObject *parent)
    : SystemClipboard(parent)
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
        if (m_fetching) {
            Q_EMIT changed(snapshotOf(QGuiApplication::clipboard()->mimeData()));
            return;
        }
        ClipboardSnapshot paused;
        paused.withheld = ClipboardSnapshot::Withheld::WhilePaused;
        Q_EMIT changed(paused);
    });
}

ClipboardSnapshot QtSystemClipboard::snapshotOf(const QMimeData *mime)
{
    ClipboardSnapshot clip;
    if (!mime)
        return clip;
    clip.formats = mime->formats();
    for (const QString &marker : kClipboardMarkerFormats)
        if (clip.formats.contains(marker))
            clip.markers.insert(marker, mime->data(marker));
    if (isConcealedByFormats(clip.formats, clip.markers)) {
        clip.withheld = ClipboardSnapshot::Withheld::Concealed; // a secret is never read in
        return clip;
    }
    // Only a plain text counts: QMimeData::hasText() also accepts a list of
    // file URLs (a copied file), which is not a text the user copied.
    if (clip.formats.contains(QStringLiteral("text/plain")))
        clip.text = mime->text();
    else
        clip.png = imagePngOf(*mime);
    return clip;
}

namespace {

// A plain text with its UTF-8 form made beforehand, offered as QMimeData's
// setText offers a text ("text/plain"): Qt asks for bytes when another
// program pastes (converting a text of tens of megabytes there would hold
// the UI thread at every paste), and for the text within this program.
class PreparedText : public QMimeData {
public:
    PreparedText(QString text, QByteArray utf8)
        : m_text(std::move(text))
        , m_utf8(std::move(utf8))
    {
    }

    QStringList formats() const override { return { QStringLiteral("text/plain") }; }
    bool hasFormat(const QString &mimeType) const override { return mimeType == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (mimeType != QLatin1String("text/plain") && mimeType != QLatin1String("text/plain;charset=utf-8"))
            return {};
        return type.id() == QMetaType::QString ? QVariant(m_text) : QVariant(m_utf8);
    }

private:
    QString m_text;
    QByteArray m_utf8;
};

} // namespace

bool QtSystemClipboard::putText(const QString &text, const QByteArray &utf8)
{
    QMimeData *mime = nullptr;
    if (utf8.isNull()) {
        mime = new QMimeData;
        mime->setText(text);
    } else {
        mime = new PreparedText(text, utf8);
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

bool QtSystemClipboard::putFiles(const QStringList &paths)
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
