#include "platform/linux/x11_window_program.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <cstring>

#include "platform/linux/xcb_reply.h"

namespace tavelo {

namespace {

xcb_get_property_cookie_t askProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    return xcb_get_property(c, false, window, property, type, 0, 64);
}

QByteArray valueOf(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    const auto reply = ownReply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type == XCB_NONE)
        return {};
    return QByteArray(
        static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
}

xcb_atom_t atomNamed(xcb_connection_t *c, xcb_intern_atom_cookie_t cookie)
{
    const auto reply = ownReply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_NONE);
}

// "instance\0class\0": the class names the program ("firefox" for the
// instance "Navigator"); the instance when no class is given.
QString classOf(const QByteArray &wmClass)
{
    const QList<QByteArray> parts = wmClass.split('\0');
    if (parts.size() > 1 && !parts[1].isEmpty())
        return QString::fromLocal8Bit(parts[1]);
    return parts.isEmpty() ? QString() : QString::fromLocal8Bit(parts[0]);
}

QString processName(quint32 pid)
{
    const QString folder = QStringLiteral("/proc/%1/").arg(pid);
    QFile comm(folder + QStringLiteral("comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromLocal8Bit(comm.read(64)).trimmed();
    // The kernel keeps 15 bytes of the name; the executable has it whole
    // (when this user may read where it points).
    static constexpr qsizetype kCommLength = 15;
    if (name.size() == kCommLength) {
        const QString executable = QFileInfo(QFile::symLinkTarget(folder + QStringLiteral("exe"))).fileName();
        if (executable.startsWith(name))
            return executable;
    }
    return name;
}

} // namespace

QString displayableProgramName(const QString &name)
{
    QString shown;
    for (const QChar ch : name)
        if (ch.isPrint())
            shown.append(ch);
    shown = shown.simplified();
    if (shown.size() > kMaxProgramNameLength)
        shown = shown.left(kMaxProgramNameLength - 1) + QChar(0x2026);
    return shown;
}

QString programOfWindow(xcb_connection_t *c, xcb_window_t window)
{
    if (window == XCB_NONE)
        return {};
    static constexpr char kPid[] = "_NET_WM_PID";
    const xcb_intern_atom_cookie_t pidAtom = xcb_intern_atom(c, true, uint16_t(std::strlen(kPid)), kPid);
    // Asked together: one round trip to the server for the three.
    const xcb_get_property_cookie_t wmClass = askProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const xcb_get_property_cookie_t machine
        = askProperty(c, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY);
    const xcb_atom_t netWmPid = atomNamed(c, pidAtom);
    const QString byClass = displayableProgramName(classOf(valueOf(c, wmClass)));
    const QByteArray host = valueOf(c, machine);
    if (!byClass.isEmpty() || netWmPid == XCB_NONE)
        return byClass;
    // A process id means something only on the machine it came from.
    if (!host.isEmpty() && host != QSysInfo::machineHostName().toLocal8Bit())
        return {};
    const QByteArray pid = valueOf(c, askProperty(c, window, netWmPid, XCB_ATOM_CARDINAL));
    if (pid.size() != sizeof(quint32))
        return {};
    quint32 id = 0;
    std::memcpy(&id, pid.constData(), sizeof id);
    return id > 0 ? displayableProgramName(processName(id)) : QString();
}

} // namespace tavelo
