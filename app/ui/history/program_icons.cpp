/*
 * Resolves a program's name to an icon file or a theme icon, through a cache that lasts for the
 * run.
 */
#include "ui/history/program_icons.h"

#include <QFileInfo>
#include <QHash>

#include "services/desktop_entries.h"

namespace tavelo {

QIcon programIcon(const QString &program)
{
    static QHash<QString, QIcon> known;
    const auto found = known.constFind(program);
    if (found != known.cend())
        return *found;
    QString name = DesktopEntries::system().iconFor(program);
    if (name.isEmpty())
        name = program.toLower();
    QIcon icon;
    if (QFileInfo(name).isAbsolute())
        icon = QFileInfo::exists(name) ? QIcon(name) : QIcon();
    else if (QIcon::hasThemeIcon(name))
        icon = QIcon::fromTheme(name);
    // Null icons are kept too, so a program without an icon is not looked up again.
    known.insert(program, icon);
    return icon;
}

} // namespace tavelo
