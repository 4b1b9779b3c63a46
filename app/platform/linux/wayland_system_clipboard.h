#pragma once

#include <memory>

#include "core/system_clipboard.h"
#include "platform/linux/wayland_clipboard_connection.h"

namespace tavelo {

// The system clipboard on a Wayland compositor that offers a data-control
// manager (wlroots compositors, KDE Plasma): a WaylandClipboardConnection
// reads every clip on its own thread, whether or not the window has the
// focus, and the clips arrive here, on the UI thread, as finished
// snapshots. Copy-back sets the selection through the same connection.
class WaylandSystemClipboard : public SystemClipboard {
    Q_OBJECT
public:
    // Connects to this process's compositor (WAYLAND_DISPLAY).
    explicit WaylandSystemClipboard(QObject *parent = nullptr);
    ~WaylandSystemClipboard() override;

    // What the compositor offered; clips arrive only with DataControl.
    WaylandClipboardConnection::Found found() const { return m_found; }
    bool reads() const { return bool(m_connection); }

    bool setText(const QString &text) override;
    bool setPreparedText(const QString &text, const QByteArray &utf8) override;
    bool setFiles(const QStringList &paths) override;
    void setFetching(bool fetching) override;

private:
    WaylandClipboardConnection::Found m_found = WaylandClipboardConnection::Found::NoCompositor;
    std::unique_ptr<WaylandClipboardConnection> m_connection;
};

} // namespace tavelo
