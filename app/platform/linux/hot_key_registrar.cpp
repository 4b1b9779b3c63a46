/*
 * Registers system-wide hot keys with the mechanism the running Qt platform allows and routes
 * their presses and releases back to callbacks. registerHotKey gives each key a number, which goes
 * to the X11 grabber or, as text, to the portal; both report that number to dispatch, which queues
 * a lookup in m_handlers on the event loop. Because the lookup happens late, unregisterAll can
 * clear the table first, and a report still queued then finds nothing.
 */
#include "platform/linux/hot_key_registrar.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QPointer>

#include "platform/linux/portal_global_shortcuts.h"
#include "platform/linux/x11_hot_key_grabber.h"

namespace tavelo {

QString HotKey::text() const
{
    // The order is fixed whatever order the modifiers were set in: Control and Shift with the key
    // W give "Ctrl+Shift+W".
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("Ctrl");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("Meta");
    parts << QString(QChar(key));
    return parts.join(QLatin1Char('+'));
}

namespace {

// Made outside the coroutine: g++ 12 cannot compile QStringLiteral in one.
QString portalDescription()
{
    return QStringLiteral("Bring the Tavelo window to the front");
}

} // namespace

HotKeyRegistrar &HotKeyRegistrar::instance()
{
    // The application object owns the registrar as its QObject parent. When it deletes the
    // registrar, the QPointer turns null instead of dangling, so a later call makes a new one.
    static QPointer<HotKeyRegistrar> registrar;
    if (!registrar)
        registrar = new HotKeyRegistrar(QCoreApplication::instance());
    return *registrar;
}

HotKeyRegistrar::HotKeyRegistrar(QObject *parent)
    : QObject(parent)
{
    // Releases the keys while the application object is still whole. The destructor calls
    // unregisterAll again, which then finds nothing left to release.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &HotKeyRegistrar::unregisterAll);
}

HotKeyRegistrar::~HotKeyRegistrar()
{
    unregisterAll();
}

void HotKeyRegistrar::dispatch(int id, bool pressed)
{
    // Later, so the handler never runs inside the platform's event delivery.
    QMetaObject::invokeMethod(
        this,
        [this, id, pressed] {
            // Looked up when the queued call runs, so a key removed in between is ignored. A
            // registration without keyUp holds an empty std::function, which would throw if
            // called.
            const auto it = m_handlers.constFind(id);
            if (it == m_handlers.constEnd())
                return;
            const auto &handler = pressed ? it->keyDown : it->keyUp;
            if (handler)
                handler();
        },
        Qt::QueuedConnection);
}

QCoro::Task<HotKeyRegistration> HotKeyRegistrar::registerHotKey(
    HotKey hotKey, std::function<void()> keyDown, std::function<void()> keyUp)
{
    // Numbers are not reused, not even after a failed attempt, so a late report for an old key
    // cannot reach the handlers of a newer one.
    const int id = m_nextId++;
    const QString platform = QGuiApplication::platformName();

    if (platform == QLatin1String("xcb")) {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection())
            co_return HotKeyRegistration::Unsupported;
        if (!m_x11) {
            m_x11 = std::make_unique<X11HotKeyGrabber>(
                x11->connection(), [this](int grabId, bool pressed) { dispatch(grabId, pressed); });
            qApp->installNativeEventFilter(m_x11.get());
        }
        const HotKeyRegistration outcome = m_x11->grab(id, hotKey);
        // Storing the handlers after the grab is early enough here: this branch never suspends and
        // dispatch only queues, so no lookup can run before the insert.
        if (outcome == HotKeyRegistration::Registered)
            m_handlers.insert(id, { std::move(keyDown), std::move(keyUp) });
        co_return outcome;
    }

    if (platform.startsWith(QLatin1String("wayland"))) {
        // The registrar may be destroyed while the coroutine is suspended, so self is tested after
        // a co_await before any member is touched.
        QPointer<HotKeyRegistrar> self(this);
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !co_await PortalGlobalShortcuts::offered(bus) || !self)
            co_return HotKeyRegistration::Unsupported;
        if (!m_portal) {
            m_portal = std::make_unique<PortalGlobalShortcuts>(bus);
            // The portal knows shortcuts by text: number 3 is bound as "3", and toInt turns the
            // reported "3" back into 3.
            connect(m_portal.get(), &PortalGlobalShortcuts::activated, this,
                [this](const QString &shortcut) { dispatch(shortcut.toInt(), true); });
            connect(m_portal.get(), &PortalGlobalShortcuts::deactivated, this,
                [this](const QString &shortcut) { dispatch(shortcut.toInt(), false); });
        }
        // Handlers first: the portal may report the key as soon as it is bound.
        m_handlers.insert(id, { std::move(keyDown), std::move(keyUp) });
        const HotKeyRegistration outcome = co_await m_portal->bind(QString::number(id), hotKey, portalDescription());
        if (!self)
            co_return outcome;
        // Takes back the entry made before the bind, so a refused key leaves nothing in the table.
        if (outcome != HotKeyRegistration::Registered)
            m_handlers.remove(id);
        co_return outcome;
    }

    co_return HotKeyRegistration::Unsupported;
}

void HotKeyRegistrar::unregisterAll()
{
    m_handlers.clear();
    if (m_x11) {
        qApp->removeNativeEventFilter(m_x11.get());
        m_x11.reset(); // releases the grabs
    }
    if (m_portal)
        m_portal.reset(); // closes the session
}

} // namespace tavelo
