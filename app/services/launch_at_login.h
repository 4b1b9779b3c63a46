#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace tavelo {

class ChannelRegistry;

// The launch-at-login helper: asks the host over "launch_at_startup" whether
// the application opens at login, and switches it.
class LaunchAtLogin {
public:
    struct Outcome {
        bool ok = false;
        QString error; // why it failed, for the debug log
    };

    explicit LaunchAtLogin(ChannelRegistry &channels)
        : m_channels(channels)
    {
    }

    // The application whose start at login is switched: the running executable.
    static void setup(const QString &appName, const QString &appPath);
    static QString appName() { return s_appName; }
    static QString appPath() { return s_appPath; }

    // The host's answer; none when it gave no boolean (error, null, no host).
    QCoro::Task<std::optional<bool>> isEnabled();
    QCoro::Task<Outcome> enable() { return setEnabled(true); }
    QCoro::Task<Outcome> disable() { return setEnabled(false); }
    // Asks the host first and sends the change only when the state differs.
    QCoro::Task<Outcome> setEnabled(bool enabled);

private:
    ChannelRegistry &m_channels;
    static inline QString s_appName;
    static inline QString s_appPath;
};

} // namespace tavelo
