/*
 * Tests the client of the GlobalShortcuts portal against a fake portal on a private message bus,
 * apart from the desktop's own session bus. Two connections play the two sides: one publishes the
 * fake, the other is given to the code under test. Requests are answered in two steps: the call
 * returns a request path, and the outcome comes as a Response signal on that path. The tests let
 * the fake refuse, stay silent or be absent, and check what bind reports.
 */
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/linux/portal_dbus_proxies.h"
#include "platform/linux/portal_global_shortcuts.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// A message bus of the test's own.
class PrivateBus {
public:
    PrivateBus()
    {
        // Kept in the foreground so that killing this process ends the bus. The daemon prints its
        // address on standard output; if it does not start, or prints nothing within 10 seconds,
        // the address stays empty and ok() is false.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1") });
        if (m_daemon.waitForStarted() && waitUntil([this] { return m_daemon.canReadLine(); }, 10000))
            m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        // Qt keeps named connections for the whole process, so they are dropped here; the next
        // test uses the same names on another bus.
        for (const QString &name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    bool ok() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString &name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// The desktop's side of the GlobalShortcuts portal, answering as a desktop
// would (or refusing, with `refuse` set).
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakePortal(QDBusConnection bus)
        : m_bus(bus)
    {
        // QtDBus can only carry types it knows, so both must be registered before a BindShortcuts
        // call arrives.
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
    }
    uint version() const { return 1; }

    // Affects the binding alone: CreateSession still succeeds. silent, in contrast, withholds the
    // answers to both requests.
    uint refuse = 0; // the Response code for BindShortcuts
    bool silent = false; // accepts requests and never answers them
    QString session;
    QList<tavelo::PortalShortcut> bound;
    FakeSession sessionObject;

    void activate(const QString &sessionPath, const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            PortalGlobalShortcuts::kPath, PortalGlobalShortcuts::kInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        const QString sender = senderPart();
        session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                      .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
        m_bus.registerObject(session, &sessionObject, QDBusConnection::ExportAllSlots);
        // Answered before the call returns, which a client must also cope with.
        return respond(options, 0, { { QStringLiteral("session_handle"), session } });
    }

    // The type spelled in full: D-Bus finds the slot by the type's registered name.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &sessionPath, const QList<tavelo::PortalShortcut> &shortcuts,
        const QString &, const QVariantMap &options)
    {
        // A call with a wrong session leaves bound as it was, though it is answered all the same.
        if (sessionPath.path() == session)
            bound = shortcuts;
        return respond(options, refuse, {});
    }

private:
    QString senderPart() const
    {
        // A sender such as ":1.42" becomes "1_42", since object paths allow neither colon nor dot.
        // message() is valid only during a D-Bus call, so this and respond() may be called only
        // from the slots.
        QString s = message().service().mid(1);
        return s.replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    QDBusObjectPath respond(const QVariantMap &options, uint code, const QVariantMap &results)
    {
        // The path is built from the caller's name and token, so a client can work it out and
        // listen before it calls. It has to, because the signal goes out before the path is
        // returned.
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(senderPart(), options.value(QStringLiteral("handle_token")).toString());
        QDBusMessage response = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        if (!silent)
            m_bus.send(response);
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
};

class Portal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
        ASSERT_TRUE(desktop.isConnected() && client.isConnected());
    }
    // Called by the tests and not by SetUp, so that some can run without a portal. A failed ASSERT
    // in here ends this helper only, not the test that called it.
    void offerPortal()
    {
        ASSERT_TRUE(desktop.registerService(PortalGlobalShortcuts::kService));
        ASSERT_TRUE(desktop.registerObject(PortalGlobalShortcuts::kPath, &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
    }

    // The bus has to exist before the connections, and those before the portal; destruction runs
    // the other way round.
    PrivateBus bus;
    QDBusConnection desktop = bus.connect(QStringLiteral("desktop"));
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    FakePortal portal { desktop };
};

} // namespace

TEST_F(Portal, OfferedOnlyWhereTheDesktopServesIt)
{
    EXPECT_FALSE(await(PortalGlobalShortcuts::offered(client)));
    offerPortal();
    EXPECT_TRUE(await(PortalGlobalShortcuts::offered(client)));
}

TEST_F(Portal, BindsTheShortcutAndReportsItsActivation)
{
    offerPortal();
    auto shortcuts = std::make_unique<PortalGlobalShortcuts>(client);
    QStringList activated;
    QObject::connect(shortcuts.get(), &PortalGlobalShortcuts::activated, [&](const QString &id) { activated << id; });

    // A default HotKey is Ctrl+Shift+W, as the trigger checked below shows.
    EXPECT_EQ(await(shortcuts->bind(QStringLiteral("1"), HotKey {}, QStringLiteral("Bring the window"))),
        HotKeyRegistration::Registered);
    ASSERT_EQ(portal.bound.size(), 1);
    EXPECT_EQ(portal.bound[0].id, QStringLiteral("1"));
    EXPECT_EQ(portal.bound[0].properties.value(QStringLiteral("preferred_trigger")).toString(),
        QStringLiteral("CTRL+SHIFT+w"));
    EXPECT_EQ(
        portal.bound[0].properties.value(QStringLiteral("description")).toString(), QStringLiteral("Bring the window"));

    // Both signals carry the id "1"; only the session path tells them apart.
    portal.activate(QStringLiteral("/org/freedesktop/portal/desktop/session/other/x"), QStringLiteral("1"));
    portal.activate(portal.session, QStringLiteral("1"));
    ASSERT_TRUE(waitUntil([&] { return !activated.isEmpty(); }));
    EXPECT_EQ(activated, QStringList { QStringLiteral("1") }) << "another session's keys are not ours";

    shortcuts.reset();
    // Close arrives as a D-Bus call that this process has yet to handle, so closed is not set at
    // once.
    EXPECT_TRUE(waitUntil([&] { return portal.sessionObject.closed; })) << "the session ends with the object";
}

TEST_F(Portal, ARefusedBindingFails)
{
    offerPortal();
    portal.refuse = 1; // the user cancelled
    PortalGlobalShortcuts shortcuts(client);
    EXPECT_EQ(await(shortcuts.bind(QStringLiteral("1"), HotKey {}, QStringLiteral("x"))), HotKeyRegistration::Failed);
}

TEST_F(Portal, NoAnswerFailsAfterTheWait)
{
    offerPortal();
    portal.silent = true;
    PortalGlobalShortcuts shortcuts(client);
    // Even CreateSession goes unanswered, so it is the timeout that must end the wait; 300 ms
    // keeps the test short.
    shortcuts.setAnswerTimeout(std::chrono::milliseconds(300));
    EXPECT_EQ(await(shortcuts.bind(QStringLiteral("1"), HotKey {}, QStringLiteral("x"))), HotKeyRegistration::Failed);
}

TEST_F(Portal, NoPortalFails)
{
    ASSERT_TRUE(desktop.registerService(PortalGlobalShortcuts::kService)); // the name, but no portal object
    PortalGlobalShortcuts shortcuts(client);
    EXPECT_EQ(await(shortcuts.bind(QStringLiteral("1"), HotKey {}, QStringLiteral("x"))), HotKeyRegistration::Failed);
}

#include "portal_shortcuts_test.moc"
