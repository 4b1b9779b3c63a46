#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace tavelo::testing {

// A private X server for one test program. The server picks a free display
// number itself (-displayfd), so test programs can run side by side.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts Xvfb and sets DISPLAY for this process; false when it could not.
    bool start();
    void stop();
    QString display() const { return m_display; }

private:
    long m_pid = -1;
    QString m_display;
};

struct ClientResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs an outside X client (xclip, xdotool, ...) on this process's DISPLAY
// and waits for it to exit, running this process's event loop meanwhile.
ClientResult runClient(
    const QString &program, const QStringList &arguments, const QByteArray &input = {}, int timeoutMs = 20000);

// Visible windows named "Tavelo", as xdotool finds them.
QList<quint32> visibleTaveloWindows();

// The window that has the X input focus (0 when none).
quint32 focusedWindow();

// Sets environment variables that programs started later inherit, and puts
// back the earlier values when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment() { restore(); }

    void set(const char *name, const QString &value);
    void restore();

private:
    QList<std::pair<const char *, QByteArray>> m_saved;
};

} // namespace tavelo::testing
