#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <vector>

#include "core/hot_key.h"

struct xcb_connection_t;

namespace tavelo {

// Hot keys on X11: the key is grabbed on every root window for each state of
// Caps Lock and Num Lock, so it fires whatever the lock keys show. The grabs
// are released when the grabber is destroyed or ungrabAll() is called.
class X11HotKeyGrabber final : public QAbstractNativeEventFilter {
public:
    using Handler = std::function<void(int id, bool pressed)>;

    // `connection` is the application's own (its events reach Qt's event filters).
    X11HotKeyGrabber(xcb_connection_t *connection, Handler handler);
    ~X11HotKeyGrabber() override;
    X11HotKeyGrabber(const X11HotKeyGrabber &) = delete;
    X11HotKeyGrabber &operator=(const X11HotKeyGrabber &) = delete;

    // Grabs `hotKey` under the number `id`. On Taken or Failed nothing stays grabbed.
    HotKeyRegistration grab(int id, const HotKey &hotKey);
    void ungrabAll();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The keycode of the key at the position of `key`; 0 when there is none.
    quint8 keycodeFor(Qt::Key key) const;

private:
    struct Grab {
        int id;
        quint8 keycode;
        quint16 modifiers; // X modifier mask without the lock keys
        std::vector<std::pair<quint32, quint16>> held; // (root window, full mask) actually grabbed
    };

    quint16 numLockMask() const;
    void release(Grab &grab);

    xcb_connection_t *m_connection;
    Handler m_handler;
    quint16 m_numLockMask;
    std::vector<Grab> m_grabs;
};

} // namespace tavelo
