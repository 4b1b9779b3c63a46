#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "core/clipboard_snapshot.h"

namespace tavelo {

// The most text and image data the reader takes from one clip.
struct X11ReadLimits {
    qsizetype textBytes = qsizetype(256) << 20; // the texts users copy, with room
    qsizetype imageBytes = qsizetype(256) << 20; // a PNG of a 20000 x 20000 picture
};

// Reads the X11 CLIPBOARD selection on a thread of its own, with a display
// connection of its own, so that no clipboard owner can hold the UI thread.
// It follows the owner changes (XFixes), asks each new owner for TARGETS,
// the marker formats and the chosen data (a text, else an image), receiving
// large data in INCR steps, and hands each clip over as one finished
// snapshot, in the order of the changes. A clip replaced before it could be
// read whole is not handed over (its data is gone, and what is read after
// the change would mix two clips). While fetching is off it asks owners for
// nothing and hands each change over empty; the text and image of a clip
// whose formats mark it concealed are not asked for at all.
//
// Every request waits at most kRequestTimeout for its answer, and the whole
// clip at most kClipTimeout; data beyond the size limits is not taken. Such
// clips are handed over with the reason they could not be read. Every clip
// comes with its owner's program name and names (ownerOfWindow); a clip of
// an ignored program comes without formats or data.
class X11ClipboardReader {
public:
    static constexpr std::chrono::milliseconds kRequestTimeout = kClipboardAnswerTimeout;
    static constexpr std::chrono::milliseconds kClipTimeout = kClipboardClipTimeout;
    static constexpr qsizetype kMaxTextBytes = X11ReadLimits {}.textBytes;
    static constexpr qsizetype kMaxImageBytes = X11ReadLimits {}.imageBytes;
    static constexpr qsizetype kMaxTargetsBytes = 64 << 10;
    static constexpr qsizetype kMaxMarkerBytes = 4 << 10;

    // Called on the reader thread with each clip. A clip owned by a window
    // of one of `ownClients` is not read (its owner is this program, which has it at
    // hand): it comes empty, with `ours` set.
    using Deliver = std::function<void(ClipboardSnapshot clip, bool ours)>;

    // An X11 client whose windows are this program's own: the resource id
    // base and mask of its connection.
    struct Client {
        quint32 idBase = 0;
        quint32 idMask = 0;
    };

    // Connects to `display` (the DISPLAY form) and starts following the
    // clipboard; nothing when the server cannot be reached or lacks XFixes.
    static std::unique_ptr<X11ClipboardReader> start(
        const QByteArray &display, QList<Client> ownClients, Deliver deliver, X11ReadLimits limits = {});
    ~X11ClipboardReader(); // stops the thread and closes its connection

    // Whether clips' data is read (on at start); takes effect from the next
    // clip the thread starts reading. Any thread.
    void setFetching(bool fetching);
    // The programs whose clips are not read (isIgnoredProgram); the owner's
    // names are looked up for every clip. Any thread.
    void setIgnoredPrograms(const QStringList &names);

    X11ClipboardReader(const X11ClipboardReader &) = delete;
    X11ClipboardReader &operator=(const X11ClipboardReader &) = delete;

    struct Connection; // the thread's X11 side

private:
    X11ClipboardReader(std::unique_ptr<Connection> connection, int wakeFd);

    std::unique_ptr<Connection> m_connection;
    int m_wakeFd = -1;
    std::thread m_thread;
};

} // namespace tavelo
