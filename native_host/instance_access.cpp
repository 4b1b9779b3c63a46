#include "instance_access.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavelo {

namespace {

// Why `path` is not a folder of this user alone; empty when it is one.
QString whyNotPrivate(const QString &path)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("%1 cannot be used (%2)").arg(path, QString::fromLocal8Bit(::strerror(errno)));
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 is a link").arg(path);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
    if ((info.st_mode & 07777) != 0700)
        return QStringLiteral("%1 is not private (mode %2, not 0700)")
            .arg(path)
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

// Makes `path` with mode 0700 when it is missing, then checks what is there:
// a folder someone else made first, or a link, is refused, never adopted.
QString makePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) == 0)
        ::chmod(name.constData(), 0700); // a umask may have taken the owner's bits
    else if (errno != EEXIST)
        return QStringLiteral("%1 cannot be made (%2)").arg(path, QString::fromLocal8Bit(::strerror(errno)));
    return whyNotPrivate(path);
}

} // namespace

RuntimeFolder privateRuntimeFolder(const QString &dataFolder)
{
    QStringList problems;
    // Read directly: asking Qt for the runtime location prints a warning on
    // the command line when the variable is missing, and falls back to a
    // folder in /tmp that it would use even when another user owns it.
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (xdg.isEmpty())
        problems.append(QStringLiteral("$XDG_RUNTIME_DIR is not set"));
    else if (QDir::isRelativePath(xdg))
        problems.append(QStringLiteral("$XDG_RUNTIME_DIR is not an absolute path"));
    else if (const QString why = whyNotPrivate(xdg); !why.isEmpty())
        problems.append(QStringLiteral("$XDG_RUNTIME_DIR: ") + why);
    else
        return { QDir::cleanPath(xdg), {} };

    const QString temporary = QDir::tempPath() + QStringLiteral("/tavelo-%1").arg(::geteuid());
    const QString temporaryProblem = makePrivateFolder(temporary);
    if (temporaryProblem.isEmpty())
        return { temporary, {} };
    problems.append(temporaryProblem);

    const QString inDataFolder = QDir(dataFolder).absolutePath() + QStringLiteral("/runtime");
    const QString dataProblem = makePrivateFolder(inDataFolder);
    if (dataProblem.isEmpty())
        return { inDataFolder, {} };
    problems.append(dataProblem);
    return { {},
        QStringLiteral("no folder of this user alone for the instance socket: ")
            + problems.join(QStringLiteral("; ")) };
}

bool peerIsThisUser(qintptr socketDescriptor, uid_t *peerUid)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    if (socketDescriptor < 0 || ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0
        || size != sizeof peer)
        return false;
    if (peerUid)
        *peerUid = peer.uid;
    return peer.uid == ::geteuid();
}

} // namespace tavelo
