#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavelo {

// A program known by the names its process, its windows or its Flatpak
// give ("keepassxc", "KeePassXC", "org.keepassxc.KeePassXC").
struct KnownProgram {
    QString name; // as the user knows it
    QStringList aliases;
};

// The password managers whose copies are never recorded unless the user
// takes them off the list.
const QList<KnownProgram> &passwordManagers();

// The list a new user starts with: the password managers' names.
QStringList defaultIgnoredPrograms();

// Whether a clip whose owner answers to `ownerNames` comes from a program on
// the `ignored` list. Names match without regard to case; an entry that is a
// known program's name or alias stands for all its names; a Flatpak id also
// answers to its last part ("org.keepassxc.KeePassXC" to "KeePassXC").
bool isIgnoredProgram(const QStringList &ownerNames, const QStringList &ignored);

// The list as the setting stores it: one name a line, blank lines and
// repeats dropped.
QStringList ignoredProgramsFromText(const QString &text);
QString ignoredProgramsToText(const QStringList &names);

} // namespace tavelo
