/*
 * Forks a compositor into a fresh temporary folder, then polls that folder until both of its
 * sockets show up, and after that redirects this process's Wayland clients to it. The process id
 * is the shared state: it is positive from the fork until the child is reaped, and killing depends
 * on it. A failed start ends the child but leaves the folder and configuration file to the
 * destructor, which stops the child before deleting what it uses.
 */
#include "sway.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelo::testing {

SwayServer::~SwayServer()
{
    kill();
    if (!m_runtimeDir.isEmpty())
        QDir(m_runtimeDir).removeRecursively();
    if (!m_configFile.isEmpty())
        QFile::remove(m_configFile);
    // A null value means the variable was unset before, while a set but empty one is put back as
    // empty.
    if (m_displaySet)
        m_savedDisplay.isNull() ? qunsetenv("WAYLAND_DISPLAY") : qputenv("WAYLAND_DISPLAY", m_savedDisplay);
}

bool SwayServer::start(QString *whyNot)
{
    const auto fail = [&](const QString &why) {
        kill();
        if (whyNot)
            *whyNot = why;
        return false;
    };
    const bool root = ::geteuid() == 0;
    const passwd *nobody = root ? ::getpwnam("nobody") : nullptr;
    if (root && !nobody)
        return fail(QStringLiteral("no user \"nobody\" to run sway as"));

    // mkdtemp overwrites the six X's in place, so the buffer holds the real path afterwards.
    QByteArray runtime = QDir::tempPath().toLocal8Bit() + "/tavelo-sway-XXXXXX";
    if (!::mkdtemp(runtime.data()))
        return fail(QStringLiteral("no runtime folder"));
    m_runtimeDir = QString::fromLocal8Bit(runtime);
    // Sits beside the folder, not in it, so removing the folder does not remove it.
    m_configFile = m_runtimeDir + QStringLiteral(".config");
    QFile config(m_configFile);
    if (!config.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("no configuration file"));
    config.close();
    ::chmod(runtime.constData(), 0700);
    ::chmod(QFile::encodeName(m_configFile).constData(), 0644);
    if (root && ::chown(runtime.constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        return fail(QStringLiteral("the runtime folder cannot be given to nobody"));

    // Built before the fork, because a child of a threaded process should not allocate memory
    // before exec.
    const std::string runtimeVar = "XDG_RUNTIME_DIR=" + runtime.toStdString();
    const std::string config8 = QFile::encodeName(m_configFile).toStdString();
    const pid_t pid = ::fork();
    if (pid < 0)
        return fail(QStringLiteral("fork failed"));
    if (pid == 0) {
        // Quiet, and with nothing of this process's desktop.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        char *env[] = { const_cast<char *>("PATH=/usr/local/bin:/usr/bin:/bin"), const_cast<char *>(runtimeVar.c_str()),
            const_cast<char *>("WLR_BACKENDS=headless"), const_cast<char *>("WLR_RENDERER=pixman"),
            const_cast<char *>("WLR_LIBINPUT_NO_DEVICES=1"), nullptr };
        // setpriv replaces itself with sway, found through the PATH above, so the forked pid stays
        // the one to kill.
        if (root)
            ::execle("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "sway", "-c",
                config8.c_str(), static_cast<char *>(nullptr), env);
        else
            ::execle("/usr/bin/sway", "sway", "-c", config8.c_str(), static_cast<char *>(nullptr), env);
        ::_exit(127);
    }
    m_pid = pid;

    // The socket (and the IPC socket) appear once sway listens.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            // Already reaped, so fail() must not signal a pid the system may reuse.
            m_pid = -1;
            // This is the raw wait status: a failed exec exits with 127 and shows as 127 * 256 =
            // 32512.
            return fail(QStringLiteral("sway exited at start (status %1); is it installed?").arg(status));
        }
        const QDir dir(m_runtimeDir);
        const QStringList sockets = dir.entryList({ QStringLiteral("wayland-*") }, QDir::System);
        const QStringList ipc = dir.entryList({ QStringLiteral("sway-ipc.*.sock") }, QDir::System);
        for (const QString &name : sockets)
            if (!name.endsWith(QLatin1String(".lock")))
                m_socket = dir.absoluteFilePath(name);
        if (!m_socket.isEmpty() && !ipc.isEmpty()) {
            m_ipcSocket = dir.absoluteFilePath(ipc.first());
            // Saved only on success, so a failed start leaves the variable alone.
            m_savedDisplay = qgetenv("WAYLAND_DISPLAY");
            m_displaySet = true;
            qputenv("WAYLAND_DISPLAY", QFile::encodeName(m_socket));
            return true;
        }
        QThread::msleep(20);
    }
    return fail(QStringLiteral("sway did not open its socket within 20 s"));
}

void SwayServer::kill()
{
    // Without this guard, -1 would signal every process this user may signal.
    if (m_pid <= 0)
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    ::waitpid(pid_t(m_pid), nullptr, 0);
    m_pid = -1;
}

} // namespace tavelo::testing
