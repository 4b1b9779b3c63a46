/*
 * Talks to the desktop portal over D-Bus as a chain of coroutines: bind has ensureSession create a
 * session if there is none, and both send their call through request, which returns the portal's
 * answer. Key presses come back separately, as signals that the constructor connects and filters
 * by session. m_session is empty until a session has been created and again after closeSession, so
 * it doubles as the sign that one exists. Coroutines that touch members after a suspension first
 * check that the object still lives.
 */
#include "platform/linux/portal_global_shortcuts.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QPointer>

#include <QCoroDBusPendingCall>
#include <QCoroSignal>

#include "platform/linux/portal_dbus_proxies.h"

namespace tavelo {

// Writes a D-Bus structure of a string and a string-to-variant map. operator>> has to read the two
// fields in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

// Texts used inside coroutines are made here: g++ 12 cannot compile
// QStringLiteral in a coroutine body.
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kGet = QStringLiteral("Get");
const QString kVersion = QStringLiteral("version");
const QString kRequestPath = QStringLiteral("%1/request/%2/%3");
const QString kCreateSession = QStringLiteral("CreateSession");
const QString kBindShortcuts = QStringLiteral("BindShortcuts");
const QString kHandleToken = QStringLiteral("handle_token");
const QString kSessionHandleToken = QStringLiteral("session_handle_token");
const QString kSessionHandle = QStringLiteral("session_handle");
const QString kDescription = QStringLiteral("description");
const QString kPreferredTrigger = QStringLiteral("preferred_trigger");

void registerPortalTypes()
{
    // The initializer of a local static runs once, on the first call, so later objects skip the
    // registration.
    static const bool registered = [] {
        // Qt D-Bus finds the types of a signal's arguments by name, which
        // works only for types registered before the signal is connected.
        qRegisterMetaType<QDBusObjectPath>();
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
        return true;
    }();
    Q_UNUSED(registered);
}

// The calls' arguments. Built outside the coroutines, which g++ 12 cannot
// compile with initializer lists inside.
QVariantList createSessionArguments(const QString &token, const QString &sessionToken)
{
    // Two different tokens: the first names the request object that answers this call, the second
    // the session being created.
    return { QVariantMap { { kHandleToken, token }, { kSessionHandleToken, sessionToken } } };
}

QVariantList bindArguments(
    const QString &session, const QString &id, const QString &description, const QString &trigger, const QString &token)
{
    const QList<PortalShortcut> shortcuts { { id, { { kDescription, description }, { kPreferredTrigger, trigger } } } };
    // fromValue keeps the session an object path and the list an array of structures; a plain
    // QString would go out as a D-Bus string and not match the method's signature.
    return { QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString(),
        QVariantMap { { kHandleToken, token } } };
}

QVariantList propertyArguments(const QString &interface, const QString &property)
{
    return { interface, property };
}

QString pathText(const QVariant &value)
{
    // The handle may come as an object path or as a plain string. A missing value is an invalid
    // QVariant and gives an empty text, which ensureSession treats as failure.
    if (value.canConvert<QDBusObjectPath>() && value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    registerPortalTypes();
    m_shortcuts = std::make_unique<PortalShortcutsProxy>(kService, kPath, m_bus);
    connect(m_shortcuts.get(), &PortalShortcutsProxy::Activated, this,
        [this](const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &) {
            // A report can still be on its way when closeSession has cleared m_session; it is
            // dropped here, as is one for another session.
            if (!m_session.isEmpty() && session.path() == m_session)
                Q_EMIT activated(id);
        });
    connect(m_shortcuts.get(), &PortalShortcutsProxy::Deactivated, this,
        [this](const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &) {
            if (!m_session.isEmpty() && session.path() == m_session)
                Q_EMIT deactivated(id);
        });
}

PortalGlobalShortcuts::~PortalGlobalShortcuts()
{
    closeSession();
}

QCoro::Task<bool> PortalGlobalShortcuts::offered(QDBusConnection bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kPropertiesInterface, kGet);
    get.setArguments(propertyArguments(kInterface, kVersion));
    // Waits up to 5000 ms. An error or a timeout does not give a ReplyMessage and so counts as not
    // offered; the version number itself is not looked at.
    QDBusPendingCall pending = bus.asyncCall(get, 5000);
    const QDBusMessage reply = co_await pending;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QString PortalGlobalShortcuts::triggerText(const HotKey &hotKey)
{
    QStringList parts;
    if (hotKey.modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (hotKey.modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (hotKey.modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (hotKey.modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // The key goes in lower case after the capitalised modifiers, so 'W' is sent as "w".
    parts << QString(QChar(hotKey.key)).toLower();
    return parts.join(QLatin1Char('+'));
}

QString PortalGlobalShortcuts::newToken()
{
    // The address tells apart several objects in one process, the counter the calls of one object:
    // the tokens end in _1, _2 and so on. Letters, digits and underscores are all that a D-Bus
    // path element may contain.
    return QStringLiteral("tavelo%1_%2").arg(quintptr(this)).arg(++m_tokens);
}

// Waits in two stages, each up to m_timeout: for the method's reply, then for Response on the
// request object. An error reply or silence gives an Answer with arrived false. The parameters are
// taken by value because references could dangle once the coroutine is suspended.
QCoro::Task<PortalGlobalShortcuts::Answer> PortalGlobalShortcuts::request(
    QString method, QVariantList arguments, QString token)
{
    // The portal answers on a request object whose path it derives from our
    // bus name and the token; listening there before the call means the
    // answer cannot arrive unheard.
    QString sender = m_bus.baseService().mid(1);
    // A bus name ":1.42" becomes "1_42", since a dot is not allowed in an object path; the path
    // then ends in "/request/1_42/" and the token.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = kRequestPath.arg(kPath, sender, token);
    auto proxy = std::make_shared<PortalRequestProxy>(kService, path, m_bus);
    // Shared with the lambda below, so a Response that comes while the method's reply is still
    // awaited is kept.
    auto answer = std::make_shared<Answer>();
    connect(
        proxy.get(), &PortalRequestProxy::Response, proxy.get(), [answer](uint response, const QVariantMap &results) {
            if (answer->arrived)
                return;
            answer->arrived = true;
            answer->response = response;
            answer->results = results;
        });

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // Copied now: from the first co_await on, this function uses only its own variables and can
    // finish even if the object is destroyed meanwhile.
    const auto timeout = m_timeout;
    QDBusPendingCall pending = m_bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return Answer {};
    // If the Response came before the method's reply was handled, waiting for another would last
    // until the timeout. If it comes later, the lambda was connected first and has filled the
    // answer before the coroutine goes on.
    if (!answer->arrived)
        co_await qCoro(proxy.get(), &PortalRequestProxy::Response, timeout);
    co_return *answer;
}

QCoro::Task<bool> PortalGlobalShortcuts::ensureSession()
{
    if (!m_session.isEmpty())
        co_return true;
    QPointer<PortalGlobalShortcuts> self(this);
    const QString token = newToken();
    const Answer answer = co_await request(kCreateSession, createSessionArguments(token, newToken()), token);
    // In the portal's Response, 0 is success; other codes mean that the user cancelled or the
    // request ended in another way.
    if (!self || !answer.arrived || answer.response != 0)
        co_return false;
    m_session = pathText(answer.results.value(kSessionHandle));
    co_return !m_session.isEmpty();
}

QCoro::Task<HotKeyRegistration> PortalGlobalShortcuts::bind(QString id, HotKey hotKey, QString description)
{
    QPointer<PortalGlobalShortcuts> self(this);
    // Both tests come before m_session and newToken are used, since the object may be gone by the
    // time ensureSession returns.
    if (!co_await ensureSession() || !self)
        co_return HotKeyRegistration::Failed;
    const QString token = newToken();
    const Answer answer = co_await request(
        kBindShortcuts, bindArguments(m_session, id, description, triggerText(hotKey), token), token);
    if (!self || !answer.arrived || answer.response != 0)
        co_return HotKeyRegistration::Failed;
    co_return HotKeyRegistration::Registered;
}

void PortalGlobalShortcuts::closeSession()
{
    // Closing twice, or in the destructor after an explicit call, sends no second Close.
    if (m_session.isEmpty())
        return;
    m_bus.asyncCall(QDBusMessage::createMethodCall(
        kService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    // From here on the signal handlers drop late reports, and the next bind creates a new session.
    m_session.clear();
}

} // namespace tavelo
