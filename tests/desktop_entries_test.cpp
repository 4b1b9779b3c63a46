/*
 * Looks up program icons in .desktop files written to a temporary home. The folders are passed in
 * order of precedence, user before system, and iconFor is then asked by each kind of name and by
 * names that must give no icon.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "services/desktop_entries.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// A failed ASSERT leaves only this helper, not the calling test.
void writeEntry(const QString &folder, const QString &name, const QByteArray &text)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

// A program is found by the entry's file name (or its last part), its
// window class or its command, in any case; the first folder wins.
TEST(DesktopEntries, AProgramIsFoundByAnyOfItsNames)
{
    TempFolder home;
    const QString user = home.path(QStringLiteral("user/applications"));
    const QString system = home.path(QStringLiteral("system/applications"));
    // The command is quoted, has a path and ends in %U, yet must match as notes-app. The action
    // group's icon must not replace the main group's.
    writeEntry(user, QStringLiteral("org.example.Notes.desktop"),
        "[Desktop Entry]\nName=Notes\nIcon=org.example.Notes\nExec=\"/opt/notes/bin/notes-app\" %U\n"
        "StartupWMClass=NotesWindow\n[Desktop Action New]\nIcon=wrong\n");
    writeEntry(
        user, QStringLiteral("firefox.desktop"), "[Desktop Entry]\nIcon=/icons/firefox-user.png\nExec=firefox %u\n");
    writeEntry(system, QStringLiteral("firefox.desktop"), "[Desktop Entry]\nIcon=firefox\nExec=firefox %u\n");
    writeEntry(system, QStringLiteral("noicon.desktop"), "[Desktop Entry]\nExec=noicon\n");
    writeEntry(system, QStringLiteral("notadesktop.txt"), "[Desktop Entry]\nIcon=x\n");

    const DesktopEntries entries({ user, system, home.path(QStringLiteral("missing")) });
    // An empty icon means that no entry matched or that the entry names none; "wrong" is only an
    // icon's name, and the .txt file does not count as an entry.
    const struct {
        const char *program;
        const char *icon;
    } cases[] = {
        { "org.example.Notes", "org.example.Notes" },
        { "notes", "org.example.Notes" },
        { "NotesWindow", "org.example.Notes" },
        { "notes-app", "org.example.Notes" },
        { "Firefox", "/icons/firefox-user.png" },
        { "noicon", "" },
        { "notadesktop", "" },
        { "wrong", "" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(entries.iconFor(QString::fromUtf8(c.program)), QString::fromUtf8(c.icon)) << c.program;
}
