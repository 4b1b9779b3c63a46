#pragma once

// Typed views of the portal's D-Bus objects, so their signals can be
// connected like any Qt signal.

#include <QDBusAbstractInterface>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QList>
#include <QVariantMap>

namespace tavelo {

// One entry of BindShortcuts' list: (id, properties).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcut &shortcut);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcut &shortcut);

// A pending portal request; it answers once with Response.
class PortalRequestProxy : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PortalRequestProxy(
        const QString &service, const QString &path, const QDBusConnection &bus, QObject *parent = nullptr)
        : QDBusAbstractInterface(service, path, "org.freedesktop.portal.Request", bus, parent)
    {
    }

Q_SIGNALS:
    void Response(uint response, const QVariantMap &results);
};

class PortalShortcutsProxy : public QDBusAbstractInterface {
    Q_OBJECT
public:
    PortalShortcutsProxy(
        const QString &service, const QString &path, const QDBusConnection &bus, QObject *parent = nullptr)
        : QDBusAbstractInterface(service, path, "org.freedesktop.portal.GlobalShortcuts", bus, parent)
    {
    }

Q_SIGNALS:
    void Activated(
        const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp, const QVariantMap &options);
    void Deactivated(
        const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp, const QVariantMap &options);
};

} // namespace tavelo

Q_DECLARE_METATYPE(tavelo::PortalShortcut)
