#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tavelo::testing {

// Another user of the machine, for tests of what that user must not reach:
// the user "nobody", entered with setpriv, which only root can do.
struct OtherUser {
    static const passwd *account() { return ::getpwnam("nobody"); }

    static bool available() { return ::geteuid() == 0 && account() != nullptr; }

    static uid_t uid() { return account() ? account()->pw_uid : uid_t(-1); }

    // Makes `path` that user's, with `mode`.
    static bool own(const QString &path, mode_t mode)
    {
        const QByteArray name = QFile::encodeName(path);
        const passwd *user = account();
        return user && ::chown(name.constData(), user->pw_uid, user->pw_gid) == 0
            && ::chmod(name.constData(), mode) == 0;
    }

    // The program and arguments of a process that runs `program` as that user.
    static std::pair<QString, QStringList> command(const QString &program, const QStringList &arguments)
    {
        return { QStringLiteral("/usr/bin/setpriv"),
            QStringList { QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                QStringLiteral("--clear-groups"), program }
                + arguments };
    }
};

} // namespace tavelo::testing
