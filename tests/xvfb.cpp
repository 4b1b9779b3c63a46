/*
 * Gives tests a private X display and ways to probe it from outside. The server's start() exports
 * its display number in DISPLAY, which clients started later by runClient() inherit, and the
 * xdotool helpers parse what runClient() captured. ScopedEnvironment records each variable's
 * earlier value before changing it.
 */
#include "xvfb.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelo::testing {

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::close(fds[0]);
        // The pipe's write end stays open across exec, so its number can go to Xvfb as an
        // argument.
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    m_pid = pid;
    std::string number;
    char c;
    // Blocks until a newline or end of file, which can only come once the parent's own write end
    // is closed. Reading "99\n" gives DISPLAY ":99".
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        stop();
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromStdString(number);
    ::setenv("DISPLAY", m_display.toLocal8Bit().constData(), 1);
    return true;
}

void XvfbServer::stop()
{
    if (m_pid > 0) {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        ::waitpid(static_cast<pid_t>(m_pid), nullptr, 0);
        // Makes a second call, such as the destructor's after an explicit stop(), do nothing.
        m_pid = -1;
    }
}

ClientResult runClient(const QString &program, const QStringList &arguments, const QByteArray &input, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    ClientResult result;
    if (!process.waitForStarted(timeoutMs)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    // A null input writes nothing, but the channel is closed either way, so a client reading stdin
    // sees its end.
    if (!input.isNull())
        process.write(input);
    process.closeWriteChannel();
    // The event loop keeps running meanwhile: a client that reads a clip this
    // process owns needs this process to answer it.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The client may have finished before the connection above was made; the loop would then wait
    // out the whole timeout.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // A client killed at the timeout counts as a crash exit and gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

QList<quint32> visibleTaveloWindows()
{
    const ClientResult r = runClient(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^Tavelo$") });
    QList<quint32> ids;
    // Output "12\n34\n" splits into "12", "34" and an empty piece, which is skipped.
    for (const QByteArray &line : r.out.split('\n'))
        if (!line.trimmed().isEmpty())
            ids.append(line.trimmed().toUInt());
    return ids;
}

quint32 focusedWindow()
{
    const ClientResult r
        = runClient(QStringLiteral("xdotool"), { QStringLiteral("getwindowfocus"), QStringLiteral("-f") });
    return r.out.trimmed().toUInt();
}

void ScopedEnvironment::set(const char *name, const QString &value)
{
    // Only the name's pointer is kept, so the string must outlive restore(). An unset variable is
    // saved as null, which restore() tells from empty.
    m_saved.append({ name, qgetenv(name) });
    qputenv(name, QFile::encodeName(value));
}

void ScopedEnvironment::restore()
{
    // Latest first, so a name set twice gets its first value back.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it)
        it->second.isNull() ? qunsetenv(it->first) : qputenv(it->first, it->second);
    m_saved.clear();
}

} // namespace tavelo::testing
