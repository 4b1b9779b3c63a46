/*
 * Builds a table from program names to icon values by scanning folders of .desktop files once, in
 * the constructor. Each file is reduced to its icon, window class and command, and the icon is
 * stored under several names for the same program. Storing and looking up fold names through the
 * same helper, so the two must stay in step.
 */
#include "services/desktop_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavelo {

namespace {

QString folded(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

// The first word of an Exec= value: the command, without quotes.
QString commandOf(const QString &exec)
{
    // "/usr/bin/gimp %U" is cut to "/usr/bin/gimp" here and to "gimp" once the folder is dropped
    // below.
    QString command = exec.trimmed().section(QLatin1Char(' '), 0, 0);
    if (command.size() >= 2 && command.startsWith(QLatin1Char('"')))
        command = command.mid(1).section(QLatin1Char('"'), 0, 0);
    return QFileInfo(command).fileName();
}

} // namespace

DesktopEntries::DesktopEntries(const QStringList &applicationFolders)
{
    // Folder order sets the priority, because read() never replaces a name that is already stored.
    for (const QString &folder : applicationFolders)
        for (const QFileInfo &file : QDir(folder).entryInfoList({ QStringLiteral("*.desktop") }, QDir::Files))
            read(file.filePath());
}

const DesktopEntries &DesktopEntries::system()
{
    static const DesktopEntries entries(QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    return entries;
}

QString DesktopEntries::iconFor(const QString &program) const
{
    return m_icons.value(folded(program));
}

void DesktopEntries::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 256 * 1024)
        return;
    // The [Desktop Entry] group's Icon, StartupWMClass and Exec.
    QString icon, windowClass, exec;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those for extra actions, can hold Icon and Exec keys of their
            // own, which must not replace the entry's.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Only the first "=" splits the line, so a value may contain more of them.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Icon"))
            icon = value;
        else if (key == QLatin1String("StartupWMClass"))
            windowClass = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
    }
    if (icon.isEmpty())
        return;
    const QString base = QFileInfo(path).completeBaseName();
    QStringList names { base, windowClass, commandOf(exec) };
    // "org.gnome.Nautilus" has two dots and also gets "Nautilus"; "foo.bar" has one and is known
    // only as a whole.
    if (base.count(QLatin1Char('.')) >= 2)
        names.append(base.section(QLatin1Char('.'), -1));
    for (const QString &name : names)
        if (!name.isEmpty() && !m_icons.contains(folded(name)))
            m_icons.insert(folded(name), icon);
}

} // namespace tavelo
