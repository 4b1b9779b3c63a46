/*
 * Checks how a clipboard owner's names are matched against the list of ignored programs, and how
 * that list is turned into text and back. The matching table pairs a set of owner names with a
 * list and the expected answer, then every known alias is tried against the defaults. The text
 * tests cover the clean-up of names in both directions and a round trip of the default list.
 */
#include <gtest/gtest.h>

#include "core/ignored_programs.h"

using namespace tavelo;

// The owner's names against the list: a table of owners as the X server and
// /proc give them.
TEST(IgnoredPrograms, OwnersMatchByAnyNameWithoutRegardToCase)
{
    // One matching name among the owner's is enough: xclip, bash and pass match through "pass",
    // while xclip and bash alone do not. Names are compared whole, so "keepassxc-proxy" is not
    // taken for "keepassxc".
    const QStringList defaults = defaultIgnoredPrograms();
    const struct {
        const char *name;
        QStringList owner;
        QStringList ignored;
        bool expected;
    } cases[] = {
        { "process name", { QStringLiteral("keepassxc") }, defaults, true },
        { "window class", { QStringLiteral("KeePassXC") }, defaults, true },
        { "flatpak id", { QStringLiteral("org.keepassxc.KeePassXC") }, defaults, true },
        { "bitwarden's flatpak", { QStringLiteral("com.bitwarden.desktop") }, defaults, true },
        { "electron window", { QStringLiteral("Bitwarden"), QStringLiteral("bitwarden") }, defaults, true },
        { "1Password", { QStringLiteral("1password") }, defaults, true },
        { "script behind xclip", { QStringLiteral("xclip"), QStringLiteral("bash"), QStringLiteral("pass") }, defaults,
            true },
        { "GNOME Secrets", { QStringLiteral("org.gnome.World.Secrets") }, defaults, true },
        { "Seahorse", { QStringLiteral("seahorse") }, defaults, true },
        { "a browser", { QStringLiteral("Navigator"), QStringLiteral("firefox") }, defaults, false },
        { "a near name", { QStringLiteral("keepassxc-proxy") }, defaults, false },
        { "xclip alone", { QStringLiteral("xclip"), QStringLiteral("bash") }, defaults, false },
        { "no owner known", {}, defaults, false },
        { "nothing ignored", { QStringLiteral("keepassxc") }, {}, false },
        { "the user's own", { QStringLiteral("Navigator"), QStringLiteral("firefox") }, { QStringLiteral("Firefox") },
            true },
        { "a known alias stands for the program", { QStringLiteral("KeePassXC") }, { QStringLiteral("keepassxc") },
            true },
        { "flatpak id's last part", { QStringLiteral("org.example.Notes") }, { QStringLiteral("notes") }, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isIgnoredProgram(c.owner, c.ignored), c.expected) << c.name;

    // Every alias of every password manager is on the default list.
    for (const KnownProgram &program : passwordManagers())
        for (const QString &alias : program.aliases)
            EXPECT_TRUE(isIgnoredProgram({ alias }, defaults)) << alias.toStdString();
}

TEST(IgnoredPrograms, TheStoredListHasOneNameALine)
{
    // Names are trimmed, blank lines skipped and repeats dropped without regard to case. The first
    // spelling stays: "KeePassXC" is kept and the later "keepassxc" goes.
    EXPECT_EQ(ignoredProgramsFromText(QStringLiteral(" KeePassXC \n\nfirefox\nkeepassxc\nFirefox\n")),
        (QStringList { QStringLiteral("KeePassXC"), QStringLiteral("firefox") }));
    // Writing applies the same clean-up, so "A" is dropped after "a", and no newline follows the
    // last name.
    EXPECT_EQ(ignoredProgramsToText({ QStringLiteral("a"), QStringLiteral(" b "), QStringLiteral("A") }),
        QStringLiteral("a\nb"));
    EXPECT_TRUE(ignoredProgramsFromText({}).isEmpty());
    // The round trip holds only while the default names have no outer spaces and no repeats that
    // differ just in case.
    EXPECT_EQ(ignoredProgramsFromText(ignoredProgramsToText(defaultIgnoredPrograms())), defaultIgnoredPrograms());
}
