#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tavelo {

// The installed programs' desktop entries (applications/*.desktop in the
// XDG data folders, Flatpak's exports included), read once: the icon of the
// entry a program is known by. A program is known by the entry's file name
// (also its last part, "org.gnome.Nautilus" as "nautilus"), its
// StartupWMClass and its Exec command's file name, in any case; the first
// folder that has an entry wins, as with the desktop's own lookup.
class DesktopEntries {
public:
    explicit DesktopEntries(const QStringList &applicationFolders);

    // The XDG folders of this session (QStandardPaths::ApplicationsLocation).
    static const DesktopEntries &system();

    // The Icon= value (a theme icon's name or a file's path); empty when no
    // entry is known by that name or the entry names no icon.
    QString iconFor(const QString &program) const;

private:
    void read(const QString &path);

    QHash<QString, QString> m_icons; // by every name folded
};

} // namespace tavelo
