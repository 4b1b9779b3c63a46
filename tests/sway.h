#pragma once

#include <QString>

namespace tavelo::testing {

// A private headless sway (wlroots) for one test: no screen, no input
// devices, pixman rendering, an empty configuration. sway refuses to run as
// root, so under root it runs as nobody (setpriv) with a runtime folder of
// its own. start() points WAYLAND_DISPLAY of this process, and so of the
// clients it starts, at the socket's absolute path.
class SwayServer {
public:
    SwayServer() = default;
    ~SwayServer(); // stops sway and restores WAYLAND_DISPLAY
    SwayServer(const SwayServer &) = delete;
    SwayServer &operator=(const SwayServer &) = delete;

    // False, with the reason, when sway could not start.
    bool start(QString *whyNot);
    // Ends the compositor at once (SIGKILL), as a crash would.
    void kill();
    bool running() const { return m_pid > 0; }
    QString socket() const { return m_socket; }
    // sway's IPC socket (for swaymsg -s).
    QString ipcSocket() const { return m_ipcSocket; }

private:
    long m_pid = -1;
    QString m_runtimeDir;
    QString m_configFile;
    QString m_socket;
    QString m_ipcSocket;
    QByteArray m_savedDisplay;
    bool m_displaySet = false;
};

} // namespace tavelo::testing
