#include "platform/linux/x11_window_program.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <algorithm>
#include <cstring>

#include "platform/linux/xcb_reply.h"

#include <QDir>
#include <QSettings>

#include <xcb/res.h>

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

// The process that made a window's X11 connection, as the server knows it
// (X-Resource: local clients only); 0 when it cannot say.
quint32 clientPid(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_res_client_id_spec_t asked { window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
    const auto reply = ownReply(xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &asked), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
            && xcb_res_client_id_value_value_length(it.data) == 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

QByteArray readSmall(const QString &path, qint64 limit = 4096)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(limit) : QByteArray();
}

// The parent and the process group of a process (/proc/PID/stat).
struct ProcessLinks {
    quint32 parent = 0;
    quint32 group = 0;
};

ProcessLinks linksOf(quint32 pid)
{
    // "pid (comm) state ppid pgrp ...": the name may hold spaces and parentheses.
    const QByteArray stat = readSmall(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 3)
        return {};
    return { fields[1].toUInt(), fields[2].toUInt() };
}

bool isInterpreter(const QString &name)
{
    static const QStringList interpreters { QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
        QStringLiteral("zsh"), QStringLiteral("fish"), QStringLiteral("perl"), QStringLiteral("ruby"),
        QStringLiteral("node"), QStringLiteral("env") };
    return interpreters.contains(name) || name.startsWith(QStringLiteral("python"));
}

// The names a process answers to: its name, its executable's, its command's
// and, for a script, the script's; a Flatpak's application id.
void addProcessNames(quint32 pid, QStringList &names)
{
    const QString folder = QStringLiteral("/proc/%1/").arg(pid);
    const auto add = [&names](const QString &name) {
        const QString shown = displayableProgramName(name);
        if (!shown.isEmpty() && !names.contains(shown))
            names.append(shown);
    };
    add(processName(pid));
    add(QFileInfo(QFile::symLinkTarget(folder + QStringLiteral("exe"))).fileName());
    const QList<QByteArray> argv = readSmall(folder + QStringLiteral("cmdline")).split('\0');
    if (!argv.isEmpty()) {
        const QString command = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
        add(command);
        for (qsizetype i = 1; i < argv.size() && isInterpreter(command); ++i) {
            if (argv[i].startsWith('-'))
                continue; // an interpreter's option
            add(QFileInfo(QString::fromLocal8Bit(argv[i])).fileName());
            break;
        }
    }
    // [Application] name=org.example.App, in the sandbox's root.
    const QByteArray info = readSmall(folder + QStringLiteral("root/.flatpak-info"));
    bool inApplication = false;
    for (const QByteArray &raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inApplication = line == "[Application]";
        else if (inApplication && line.startsWith("name="))
            add(QString::fromUtf8(line.mid(5)));
    }
}

// Command-line tools that copy for another program (`pass` runs xclip).
bool isCopyTool(const QStringList &names)
{
    static const QStringList tools { QStringLiteral("xclip"), QStringLiteral("xsel"), QStringLiteral("wl-copy"),
        QStringLiteral("xcopy") };
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) { return tools.contains(name); });
}

// xclip and xsel connect to the X server and then fork into the background:
// the process the server names is gone, and its child (usually the next
// process id) holds the clipboard. That child, when it can be found.
quint32 forkedCopyTool(quint32 gonePid)
{
    static const QStringList tools { QStringLiteral("xclip"), QStringLiteral("xsel") };
    for (quint32 pid = gonePid + 1; pid <= gonePid + 8; ++pid)
        if (tools.contains(processName(pid)))
            return pid;
    return 0;
}

// The programs behind a copying tool: its parents, and the processes of its
// process group (a tool that forked into the background lost its parent,
// but a script that ran it may still be there, as `pass` waiting to clear
// the clipboard).
void addCopyToolsOwners(quint32 pid, QStringList &names)
{
    const ProcessLinks tool = linksOf(pid);
    quint32 parent = tool.parent;
    for (int depth = 0; depth < 4 && parent > 1; ++depth) {
        addProcessNames(parent, names);
        parent = linksOf(parent).parent;
    }
    if (tool.group <= 1)
        return;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : processes) {
        bool isNumber = false;
        const quint32 other = entry.toUInt(&isNumber);
        if (isNumber && other != pid && linksOf(other).group == tool.group)
            addProcessNames(other, names);
    }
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

ClipOwner ownerOfWindow(xcb_connection_t *c, xcb_window_t window)
{
    ClipOwner owner;
    if (window == XCB_NONE)
        return owner;
    const xcb_get_property_cookie_t wmClass = askProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    const QByteArray rawClass = valueOf(c, wmClass);
    const QList<QByteArray> classParts = rawClass.split('\0');
    for (const QByteArray &part : classParts) {
        const QString name = displayableProgramName(QString::fromLocal8Bit(part));
        if (!name.isEmpty() && !owner.names.contains(name))
            owner.names.append(name);
    }
    quint32 pid = clientPid(c, window);
    if (pid && !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)))
        pid = forkedCopyTool(pid);
    if (pid) {
        QStringList processNames;
        addProcessNames(pid, processNames);
        owner.program = processNames.value(0);
        if (isCopyTool(processNames))
            addCopyToolsOwners(pid, processNames);
        for (const QString &name : processNames)
            if (!owner.names.contains(name))
                owner.names.append(name);
    }
    const QString byClass = displayableProgramName(classOf(rawClass));
    if (!byClass.isEmpty())
        owner.program = byClass;
    if (owner.program.isEmpty())
        owner.program = programOfWindow(c, window);
    return owner;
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
