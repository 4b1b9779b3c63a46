#include "launch_at_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextStream>

#include <optional>
#include <utility>

#include "channel_arguments.h"
#include "core/logging.h"

namespace tavelo {

namespace {

const QString kDesktopEntryGroup = QStringLiteral("[Desktop Entry]");

// A value as the Desktop Entry string rules store it.
QString escapeStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// The keys of the [Desktop Entry] group (a later line of a key wins); none
// when the file cannot be read, since then the session cannot read it either.
std::optional<QHash<QString, QString>> readMainGroup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QHash<QString, QString> keys;
    QTextStream in(&file);
    bool inMainGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMainGroup = line == kDesktopEntryGroup;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inMainGroup && eq > 0)
            keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// A string value with its escapes (\s \n \t \r \\) turned back.
QString unescapeStringValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        if (ch != QLatin1Char('\\') || i + 1 == value.size()) {
            out += ch;
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += value.at(i);
        }
    }
    return out;
}

// The arguments of an Exec value as a launcher splits them: blanks separate
// them; inside double quotes a backslash takes ", `, $ and \ literally;
// outside quotes (as launchers also accept) a backslash takes any character
// and single quotes hold text as it is. %% is a literal %, other field
// codes stand for files or names the entry is not started with here.
QStringList execArguments(const QString &exec)
{
    const QString value = unescapeStringValue(exec);
    QStringList arguments;
    QString current;
    bool started = false;
    enum class Quote { None, Double, Single } quote = Quote::None;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value.at(i);
        const bool last = i + 1 == value.size();
        switch (quote) {
        case Quote::Double:
            if (ch == QLatin1Char('"'))
                quote = Quote::None;
            else if (ch == QLatin1Char('\\') && !last && QStringLiteral("\"`$\\").contains(value.at(i + 1)))
                current += value.at(++i);
            else
                current += ch;
            continue;
        case Quote::Single:
            if (ch == QLatin1Char('\''))
                quote = Quote::None;
            else
                current += ch;
            continue;
        case Quote::None:
            break;
        }
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n')) {
            if (started)
                arguments.append(std::exchange(current, QString()));
            started = false;
            continue;
        }
        started = true;
        if (ch == QLatin1Char('"'))
            quote = Quote::Double;
        else if (ch == QLatin1Char('\''))
            quote = Quote::Single;
        else if (ch == QLatin1Char('\\') && !last)
            current += value.at(++i);
        else
            current += ch;
    }
    if (started)
        arguments.append(current);
    for (QString &argument : arguments) {
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument.at(i) == QLatin1Char('%') && i + 1 < argument.size()) {
                if (argument.at(++i) == QLatin1Char('%'))
                    expanded += QLatin1Char('%');
                continue;
            }
            expanded += argument.at(i);
        }
        argument = expanded;
    }
    return arguments;
}

// The file a launcher would run for a program as an Exec or TryExec names
// it: an absolute path as it is, a bare name looked up in $PATH. Empty when
// there is no such executable file.
QString resolveProgram(const QString &program)
{
    QString path;
    if (QDir::isAbsolutePath(program))
        path = program;
    else if (!program.contains(QLatin1Char('/')))
        path = QStandardPaths::findExecutable(program);
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable() ? info.canonicalFilePath() : QString();
}

// The program an Exec value starts: its first argument, or the program
// after "env" and its NAME=value settings.
QString startedProgram(const QString &exec)
{
    QStringList arguments = execArguments(exec);
    if (!arguments.isEmpty() && QFileInfo(arguments.first()).fileName() == QLatin1String("env")) {
        arguments.removeFirst();
        while (!arguments.isEmpty() && arguments.first().contains(QLatin1Char('='))
            && !arguments.first().startsWith(QLatin1Char('-')))
            arguments.removeFirst();
    }
    return arguments.isEmpty() ? QString() : resolveProgram(arguments.first());
}

} // namespace

LaunchAtStartup::LaunchAtStartup(QString executablePath)
    : m_executablePath(std::move(executablePath))
{
}

QString LaunchAtStartup::executablePath() const
{
    return m_executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : m_executablePath;
}

QString LaunchAtStartup::entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid and must be ignored, as other desktop programs do.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/tavelo.desktop");
}

QString LaunchAtStartup::execValue(const QString &program)
{
    // One quoted argument; inside the quotes ", `, $ and \ take a backslash.
    QString quoted = QStringLiteral("\"");
    for (const QChar ch : program) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') || ch == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += ch;
    }
    quoted += QLatin1Char('"');
    // Then the string-value escapes (a backslash doubles again), and % is the
    // field-code character, so a literal one is written %%.
    return escapeStringValue(quoted).replace(QLatin1Char('%'), QLatin1String("%%"));
}

bool LaunchAtStartup::isEnabled() const
{
    const std::optional<QHash<QString, QString>> keys = readMainGroup(entryPath());
    if (!keys)
        return false;
    // Switched off by the user.
    if (keys->value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return false;
    // A session skips an entry whose TryExec names no program.
    const QString tryExec = keys->value(QStringLiteral("TryExec"));
    if (!tryExec.isEmpty() && resolveProgram(unescapeStringValue(tryExec)).isEmpty())
        return false;
    // An entry that starts a program moved or deleted since, or another
    // one, starts nothing of this program.
    const QString thisProgram = QFileInfo(executablePath()).canonicalFilePath();
    return !thisProgram.isEmpty() && startedProgram(keys->value(QStringLiteral("Exec"))) == thisProgram;
}

bool LaunchAtStartup::setEnabled(bool enabled) const
{
    const QString path = entryPath();
    if (!enabled) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return true;
        if (QFile::remove(path))
            return true;
        qCDebug(lcHost).noquote() << "launch at login: could not remove" << path;
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        qCDebug(lcHost).noquote() << "launch at login: could not create the folder of" << path;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCDebug(lcHost).noquote() << "launch at login: could not write" << path << file.errorString();
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tavelo\n"
                                         "Comment=Clipboard history\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(executablePath()));
    file.write(entry.toUtf8());
    if (!file.commit()) {
        qCDebug(lcHost).noquote() << "launch at login: could not write" << path << file.errorString();
        return false;
    }
    return true;
}

MethodHandler launchAtStartupChannelHandler(LaunchAtStartup entry)
{
    return [entry](const QString &method, const QVariant &arguments, ChannelReply reply) {
        if (method == QLatin1String("launchAtStartupIsEnabled")) {
            reply.success(entry.isEnabled());
        } else if (method == QLatin1String("launchAtStartupSetEnabled")) {
            if (const std::optional<bool> value = boolArgument(arguments, QStringLiteral("setEnabledValue")))
                entry.setEnabled(*value);
            reply.success();
        } else {
            reply.notImplemented();
        }
    };
}

} // namespace tavelo
