#pragma once

#include <memory>

#include "core/system_clipboard.h"
#include "platform/linux/x11_clipboard_reader.h"
#include "platform/linux/x11_clipboard_server.h"

namespace tavelo {

// The system clipboard on X11: clips are read by an X11ClipboardReader on
// its own thread and arrive here, on the UI thread, as finished snapshots;
// copy-back is served by an X11ClipboardServer on a thread of its own, so
// that another program pasting a large clip never holds the window. Clips
// this program put there itself (copy-back, or Qt's clipboard from a text
// field) are taken as this program holds them, without a round trip.
class X11SystemClipboard : public SystemClipboard {
    Q_OBJECT
public:
    // Starts the reader on this process's X11 display (Qt on xcb).
    explicit X11SystemClipboard(QObject *parent = nullptr);
    // With other size limits (tests).
    explicit X11SystemClipboard(X11ReadLimits limits, QObject *parent = nullptr);
    ~X11SystemClipboard() override;

    // False when there was no display to read from (no clip will arrive).
    bool reads() const { return bool(m_reader); }

    bool setText(const QString &text) override;
    bool setPreparedText(const QString &text, const QByteArray &utf8) override;
    bool setFiles(const QStringList &paths) override;
    void setFetching(bool fetching) override;
    void setIgnoredPrograms(const QStringList &names) override;
    bool knowsOwners() const override { return reads(); }

private:
    void deliver(const ClipboardSnapshot &clip, bool ours);
    bool offer(QList<ClipFormat> formats, ClipboardSnapshot asRead);

    std::unique_ptr<X11ClipboardServer> m_server;
    std::unique_ptr<X11ClipboardReader> m_reader;
    ClipboardSnapshot m_offered; // the last copy-back, as capture reads it
};

} // namespace tavelo
