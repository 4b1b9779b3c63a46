#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QCoroTask>

#include <chrono>
#include <memory>

#include "core/hot_key.h"

namespace tavelo {

class PortalShortcutsProxy;

// Hot keys on Wayland, through the desktop portal's GlobalShortcuts
// interface: one session per client, the shortcuts bound in it. The desktop
// may ask the user to confirm or to choose another combination.
class PortalGlobalShortcuts : public QObject {
    Q_OBJECT
public:
    static inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    explicit PortalGlobalShortcuts(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Whether the bus offers the interface (its "version" property answers).
    static QCoro::Task<bool> offered(QDBusConnection bus);

    // Binds one shortcut under `id`; it stays bound while the session lasts
    // (this object or the bus connection). `description` is what the desktop shows.
    QCoro::Task<HotKeyRegistration> bind(QString id, HotKey hotKey, QString description);
    // Ends the session and with it every binding.
    void closeSession();

    // How long to wait for each of the portal's answers (it may ask the user).
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // "CTRL+SHIFT+w": the trigger in the form the portal takes.
    static QString triggerText(const HotKey &hotKey);

Q_SIGNALS:
    void activated(const QString &id);
    void deactivated(const QString &id);

private:
    struct Answer {
        bool arrived = false;
        uint response = 2;
        QVariantMap results;
    };
    QCoro::Task<Answer> request(QString method, QVariantList arguments, QString token);
    QCoro::Task<bool> ensureSession();
    QString newToken();

    QDBusConnection m_bus;
    std::unique_ptr<PortalShortcutsProxy> m_shortcuts;
    QString m_session; // object path of the session, empty before it exists
    std::chrono::milliseconds m_timeout { 120000 };
    int m_tokens = 0;
};

} // namespace tavelo
