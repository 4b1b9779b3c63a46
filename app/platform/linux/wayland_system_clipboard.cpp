#include "platform/linux/wayland_system_clipboard.h"

#include "platform/linux/clip_formats.h"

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

bool WaylandSystemClipboard::setText(const QString &text)
{
    return m_connection && m_connection->setSelection(textClipFormats(text.toUtf8()));
}

bool WaylandSystemClipboard::setPreparedText(const QString &, const QByteArray &utf8)
{
    return m_connection && m_connection->setSelection(textClipFormats(utf8));
}

bool WaylandSystemClipboard::setFiles(const QStringList &paths)
{
    return m_connection && m_connection->setSelection(fileClipFormats(paths));
}

void WaylandSystemClipboard::setFetching(bool fetching)
{
    if (m_connection)
        m_connection->setFetching(fetching);
}

} // namespace tavelo
