#include "platform/linux/wayland_system_clipboard.h"

#include <QUrl>

namespace tavelo {

WaylandSystemClipboard::WaylandSystemClipboard(QObject *parent)
    : SystemClipboard(parent)
{
    // Queued to the UI thread in the order read; dropped if this object is
    // gone by then.
    m_connection = WaylandClipboardConnection::start(
        [this](ClipboardSnapshot clip) {
            QMetaObject::invokeMethod(
                this, [this, clip = std::move(clip)] { Q_EMIT changed(clip); }, Qt::QueuedConnection);
        },
        &m_found);
}

WaylandSystemClipboard::~WaylandSystemClipboard()
{
    m_connection.reset(); // no clip arrives once the thread has ended
}

QList<WaylandClipboardConnection::Format> WaylandSystemClipboard::textFormats(const QString &text)
{
    return textFormats(text.toUtf8());
}

QList<WaylandClipboardConnection::Format> WaylandSystemClipboard::textFormats(const QByteArray &utf8)
{
    return { { "text/plain;charset=utf-8", utf8 }, { "text/plain", utf8 }, { "UTF8_STRING", utf8 }, { "TEXT", utf8 } };
}

QList<WaylandClipboardConnection::Format> WaylandSystemClipboard::fileFormats(const QStringList &paths)
{
    // As Qt offers them: one URL a line, CR LF ended; the file managers'
    // list after the word "copy".
    QByteArray uris;
    QByteArray gnome("copy");
    for (const QString &path : paths) {
        const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
        uris += url + "\r\n";
        gnome += '\n' + url;
    }
    return { { "text/uri-list", uris }, { "x-special/gnome-copied-files", gnome } };
}

bool WaylandSystemClipboard::setText(const QString &text)
{
    return m_connection && m_connection->setSelection(textFormats(text));
}

bool WaylandSystemClipboard::setPreparedText(const QString &, const QByteArray &utf8)
{
    return m_connection && m_connection->setSelection(textFormats(utf8));
}

bool WaylandSystemClipboard::setFiles(const QStringList &paths)
{
    return m_connection && m_connection->setSelection(fileFormats(paths));
}

void WaylandSystemClipboard::setFetching(bool fetching)
{
    if (m_connection)
        m_connection->setFetching(fetching);
}

} // namespace tavelo
