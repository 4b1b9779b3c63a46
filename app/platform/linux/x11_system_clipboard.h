#pragma once

#include <memory>

#include "core/system_clipboard.h"
#include "platform/linux/x11_clipboard_reader.h"

namespace tavelo {

// The system clipboard on X11: clips are read by an X11ClipboardReader on
// its own thread and arrive here, on the UI thread, as finished snapshots;
// writing goes through Qt's clipboard (QtSystemClipboard::putText/putFiles).
// Clips this program put there itself are taken from Qt as it holds them.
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

private:
    void deliver(const ClipboardSnapshot &clip, bool ours);

    std::unique_ptr<X11ClipboardReader> m_reader;
};

} // namespace tavelo
