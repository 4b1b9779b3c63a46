#pragma once

#include <QString>

#include "core/method_channel.h"

namespace tavelo {

// Starting the application at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/tavelo.desktop (default ~/.config), whose Exec
// starts the given program.
class LaunchAtStartup {
public:
    // An empty path means the running executable.
    explicit LaunchAtStartup(QString executablePath = {});

    // Where the entry lives; read from the environment on every call.
    static QString entryPath();
    // An Exec value that starts exactly `program`, quoted and escaped as
    // desktop entries require (blanks, quotes, backslashes, $ and %).
    static QString execValue(const QString &program);

    // Whether the entry would start this program at login: it exists, the
    // user has not switched it off (Hidden=true, or
    // X-GNOME-Autostart-enabled=false), its TryExec (if any) is found, and
    // its Exec starts this very executable (by path, through a link, a name
    // in $PATH, or "env"), not a program moved or deleted since.
    bool isEnabled() const;
    // Writes the entry (atomically, replacing one that starts something
    // else) or removes it; false when that failed, with the reason in the
    // debug log.
    bool setEnabled(bool enabled) const;

    QString executablePath() const;

private:
    QString m_executablePath;
};

// The handler of "launch_at_startup": "launchAtStartupIsEnabled" answers a
// boolean; "launchAtStartupSetEnabled" {"setEnabledValue": bool} writes or
// removes the entry and answers null (without a boolean it changes nothing).
MethodHandler launchAtStartupChannelHandler(LaunchAtStartup entry = LaunchAtStartup());

} // namespace tavelo
