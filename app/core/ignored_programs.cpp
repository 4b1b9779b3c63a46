/*
 * Decides whether a clip's owner is on the user's ignore list by comparing sets of trimmed,
 * case-folded name forms. Owner names and list entries are expanded the same way, and an entry
 * naming a program in the table also takes on that program's forms; one shared form is a match.
 * The text functions convert the list to and from its stored setting.
 */
#include "core/ignored_programs.h"

#include <QSet>

namespace tavelo {

namespace {

QString folded(const QString &name)
{
    return name.trimmed().toCaseFolded();
}

// Every form of a name: itself, and a reverse-DNS id's last part.
void addForms(QSet<QString> &into, const QString &name)
{
    const QString f = folded(name);
    // A blank name must add nothing: an empty form on both sides would count as a match.
    if (f.isEmpty())
        return;
    into.insert(f);
    const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
    // Two dots mark a reverse-DNS id: "org.keepassxc.KeePassXC" also gives "keepassxc", while
    // "IJHack.QtPass" stays whole. A trailing dot adds no empty form.
    if (f.count(QLatin1Char('.')) >= 2 && dot + 1 < f.size())
        into.insert(f.mid(dot + 1));
}

} // namespace

const QList<KnownProgram> &passwordManagers()
{
    static const QList<KnownProgram> programs {
        { QStringLiteral("KeePassXC"), { QStringLiteral("keepassxc"), QStringLiteral("org.keepassxc.KeePassXC") } },
        { QStringLiteral("KeePass"), { QStringLiteral("keepass2"), QStringLiteral("KeePass2") } },
        { QStringLiteral("Bitwarden"), { QStringLiteral("bitwarden"), QStringLiteral("com.bitwarden.desktop") } },
        { QStringLiteral("1Password"), { QStringLiteral("1password") } },
        { QStringLiteral("Enpass"), { QStringLiteral("enpass") } },
        { QStringLiteral("pass"), { QStringLiteral("pass"), QStringLiteral("passmenu") } },
        { QStringLiteral("QtPass"), { QStringLiteral("qtpass"), QStringLiteral("IJHack.QtPass") } },
        { QStringLiteral("Seahorse"),
            { QStringLiteral("seahorse"), QStringLiteral("org.gnome.seahorse.Application") } },
        { QStringLiteral("Secrets"),
            { QStringLiteral("gnome-secrets"), QStringLiteral("secrets"), QStringLiteral("org.gnome.World.Secrets") } },
        { QStringLiteral("Password Safe"), { QStringLiteral("gnome-passwordsafe"), QStringLiteral("pwsafe") } },
    };
    return programs;
}

QStringList defaultIgnoredPrograms()
{
    QStringList names;
    // Aliases are left out, as isIgnoredProgram looks them up at match time.
    for (const KnownProgram &program : passwordManagers())
        names.append(program.name);
    return names;
}

bool isIgnoredProgram(const QStringList &ownerNames, const QStringList &ignored)
{
    if (ownerNames.isEmpty() || ignored.isEmpty())
        return false;
    QSet<QString> owner;
    for (const QString &name : ownerNames)
        addForms(owner, name);
    for (const QString &entry : ignored) {
        QSet<QString> forms;
        addForms(forms, entry);
        for (const KnownProgram &program : passwordManagers()) {
            QSet<QString> known;
            addForms(known, program.name);
            for (const QString &alias : program.aliases)
                addForms(known, alias);
            // The whole entry is compared, not its last part: "KeePass2" brings in "keepass", but
            // "org.example.pass" does not bring in "passmenu".
            if (known.contains(folded(entry)))
                forms.unite(known);
        }
        if (forms.intersects(owner))
            return true;
    }
    return false;
}

QStringList ignoredProgramsFromText(const QString &text)
{
    QStringList names;
    QSet<QString> seen;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        // Repeats are found without regard to case, and the first spelling stays.
        if (!name.isEmpty() && !seen.contains(folded(name))) {
            seen.insert(folded(name));
            names.append(name);
        }
    }
    return names;
}

QString ignoredProgramsToText(const QStringList &names)
{
    // Parsing the joined text drops blanks and repeats on saving too; a name holding a line break
    // becomes two entries.
    return ignoredProgramsFromText(names.join(QLatin1Char('\n'))).join(QLatin1Char('\n'));
}

} // namespace tavelo
