#pragma once

#include <QHash>
#include <QObject>

#include <QCoroTask>

#include <functional>
#include <memory>

#include "core/hot_key.h"

namespace tavelo {

class PortalGlobalShortcuts;
class X11HotKeyGrabber;

// The system-wide hot keys of the application: grabbed from the X server on
// X11, bound through the desktop portal on Wayland where it offers that. The
// handlers run on the UI thread in a later turn of the event loop. Everything
// registered is released when the application quits.
class HotKeyRegistrar : public QObject {
    Q_OBJECT
public:
    // The one registrar of the application object (made on first use).
    static HotKeyRegistrar &instance();
    ~HotKeyRegistrar() override;

    QCoro::Task<HotKeyRegistration> registerHotKey(
        HotKey hotKey, std::function<void()> keyDown, std::function<void()> keyUp = {});
    void unregisterAll();

private:
    explicit HotKeyRegistrar(QObject *parent);

    struct Handlers {
        std::function<void()> keyDown;
        std::function<void()> keyUp;
    };
    void dispatch(int id, bool pressed);

    std::unique_ptr<X11HotKeyGrabber> m_x11;
    std::unique_ptr<PortalGlobalShortcuts> m_portal;
    QHash<int, Handlers> m_handlers;
    int m_nextId = 1;
};

} // namespace tavelo
