#pragma once

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "core/clipboard_snapshot.h"
#include "platform/linux/x11_clipboard_reader.h"

namespace tavelo {

// The clipboard of a Wayland seat, followed and set through a data-control
// manager (ext_data_control_manager_v1, else zwlr_data_control_manager_v1)
// on a thread of its own with a compositor connection of its own, so no
// window and no keyboard focus are needed and no clipboard owner can hold
// the UI thread.
//
// It takes every new selection offer, reads the marker formats and the
// chosen data (a text, else an image) through non-blocking pipes, and hands
// each clip over as one finished snapshot, in the order of the changes. A
// clip replaced while it is read is handed over only if its owner still sent
// it whole; one replaced before its turn is skipped. The limits
// are those of the X11 reader: each read waits at most kRequestTimeout for
// more data, a clip at most kClipTimeout in all, and data beyond the size
// limits is not taken; such clips are handed over with the reason.
//
// Copy-back: setSelection makes a clip of this program the selection; the
// thread serves its formats to whoever asks until another client takes the
// selection. That clip is then read back like any other.
class WaylandClipboardConnection {
public:
    static constexpr auto kRequestTimeout = X11ClipboardReader::kRequestTimeout;
    static constexpr auto kClipTimeout = X11ClipboardReader::kClipTimeout;
    static constexpr qsizetype kMaxTextBytes = X11ClipboardReader::kMaxTextBytes;
    static constexpr qsizetype kMaxImageBytes = X11ClipboardReader::kMaxImageBytes;
    static constexpr qsizetype kMaxMarkerBytes = X11ClipboardReader::kMaxMarkerBytes;

    // Called on the connection's thread with each clip.
    using Deliver = std::function<void(ClipboardSnapshot clip)>;

    // What a start found at the compositor.
    enum class Found { NoCompositor, NoDataControl, DataControl };

    // One format of a clip this program offers, with its bytes.
    using Format = std::pair<QByteArray, QByteArray>;

    // Connects to the compositor (WAYLAND_DISPLAY, as libwayland finds it)
    // and starts following the first seat's selection when it offers a
    // data-control manager; `found` says what was there. The selection
    // present at the start is not handed over (it was copied before).
    static std::unique_ptr<WaylandClipboardConnection> start(Deliver deliver, Found *found = nullptr);
    ~WaylandClipboardConnection(); // stops the thread and closes its connection

    WaylandClipboardConnection(const WaylandClipboardConnection &) = delete;
    WaylandClipboardConnection &operator=(const WaylandClipboardConnection &) = delete;

    // Makes a clip of these formats the selection (from any thread); false
    // once the compositor went away (or withdrew the seat).
    bool setSelection(QList<Format> formats);

    // Whether clips' data is read (from any thread); when not, each new
    // selection is passed on with its formats only, marked withheld.
    void setFetching(bool fetching);

    struct Connection; // the thread's side

private:
    explicit WaylandClipboardConnection(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
    std::thread m_thread;
};

} // namespace tavelo
