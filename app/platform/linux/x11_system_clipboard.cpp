#include "platform/linux/x11_system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include "platform/linux/qt_system_clipboard.h"
#include "platform/linux/x11_clipboard_reader.h"

namespace tavelo {

X11SystemClipboard::X11SystemClipboard(QObject *parent)
    : X11SystemClipboard(X11ReadLimits {}, parent)
{
}

X11SystemClipboard::X11SystemClipboard(X11ReadLimits limits, QObject *parent)
    : SystemClipboard(parent)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    const xcb_setup_t *setup = xcb_get_setup(x11->connection());
    QList<X11ClipboardReader::Client> ownClients { { setup->resource_id_base, setup->resource_id_mask } };
    m_server = X11ClipboardServer::start(qgetenv("DISPLAY"));
    if (m_server)
        ownClients.append(m_server->client());
    // Queued to the UI thread in the order read; dropped if this object is
    // gone by then.
    m_reader = X11ClipboardReader::start(
        qgetenv("DISPLAY"), ownClients,
        [this](ClipboardSnapshot clip, bool ours) {
            QMetaObject::invokeMethod(
                this, [this, clip = std::move(clip), ours] { deliver(clip, ours); }, Qt::QueuedConnection);
        },
        limits);
}

void X11SystemClipboard::deliver(const ClipboardSnapshot &clip, bool ours)
{
    if (!ours) {
        Q_EMIT changed(clip);
        return;
    }
    // Our own clip is read as we hold it, without a round trip: a file list
    // is then no text, as it is offered to others. If another program has
    // taken the clipboard since, its change follows.
    if (m_server && m_server->owns()) {
        Q_EMIT changed(m_offered);
        return;
    }
    const QClipboard *qt = QGuiApplication::clipboard();
    if (qt->ownsClipboard())
        Q_EMIT changed(QtSystemClipboard::snapshotOf(qt->mimeData()));
}

X11SystemClipboard::~X11SystemClipboard()
{
    m_reader.reset(); // no clip arrives once the thread has ended
}

bool X11SystemClipboard::offer(QList<ClipFormat> formats, ClipboardSnapshot asRead)
{
    m_offered = std::move(asRead);
    return m_server->offer(std::move(formats));
}

bool X11SystemClipboard::setText(const QString &text)
{
    if (!m_server)
        return QtSystemClipboard::putText(text);
    return setPreparedText(text, text.toUtf8());
}

bool X11SystemClipboard::setPreparedText(const QString &text, const QByteArray &utf8)
{
    if (!m_server)
        return QtSystemClipboard::putText(text, utf8);
    ClipboardSnapshot asRead;
    asRead.formats = { QStringLiteral("text/plain") };
    asRead.text = text;
    return offer(textClipFormats(utf8), std::move(asRead));
}

bool X11SystemClipboard::setFiles(const QStringList &paths)
{
    if (!m_server)
        return QtSystemClipboard::putFiles(paths);
    ClipboardSnapshot asRead;
    asRead.formats = { QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files") };
    return offer(fileClipFormats(paths), std::move(asRead));
}

void X11SystemClipboard::setFetching(bool fetching)
{
    if (m_reader)
        m_reader->setFetching(fetching);
}

void X11SystemClipboard::setIgnoredPrograms(const QStringList &names)
{
    if (m_reader)
        m_reader->setIgnoredPrograms(names);
}

} // namespace tavelo
