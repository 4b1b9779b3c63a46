#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/linux/clip_formats.h"
#include "platform/linux/x11_clipboard_reader.h"

namespace tavelo {

// Serves this program's copy-back as the X11 CLIPBOARD selection from a
// thread of its own, with a display connection of its own: other programs'
// pastes are answered there, however large the clip (in INCR steps), and
// never wait for the UI thread, nor hold it. It answers TARGETS, TIMESTAMP,
// MULTIPLE and each offered format; several pastes run side by side, and a
// paste whose program stops taking the data is given up after
// kStalledTransferTimeout.
class X11ClipboardServer {
public:
    static constexpr std::chrono::seconds kStalledTransferTimeout { 10 };
    // Answers up to this size go in one property; larger ones in INCR steps
    // of this size (or less, when the server takes less in one request).
    static constexpr qsizetype kChunkBytes = 256 << 10;

    // Connects to `display` (the DISPLAY form); nothing when the server
    // cannot be reached.
    static std::unique_ptr<X11ClipboardServer> start(const QByteArray &display);
    // Stops the thread. A clip still ours is first handed to the session's
    // clipboard manager, if there is one (at most a few seconds), so that it
    // stays on the clipboard after this program ends.
    ~X11ClipboardServer();

    // This connection's client, whose windows are this program's.
    X11ClipboardReader::Client client() const;

    // Makes a clip of these formats the CLIPBOARD selection; false when the
    // X server did not give it (or did not answer in time). Blocks the
    // calling thread for about one round trip to the server.
    bool offer(QList<ClipFormat> formats);

    // Whether the last clip offered is still the selection (no other
    // program has taken it since). Any thread.
    bool owns() const;

    X11ClipboardServer(const X11ClipboardServer &) = delete;
    X11ClipboardServer &operator=(const X11ClipboardServer &) = delete;

    struct Connection; // the thread's X11 side

private:
    explicit X11ClipboardServer(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
    std::thread m_thread;
};

} // namespace tavelo
