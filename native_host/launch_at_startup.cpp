#include "launch_at_startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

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

// Reads the keys of the [Desktop Entry] group that decide whether the entry runs.
bool entrySwitchedOff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return true; // what the session cannot read does not run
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
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return true;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return true;
    }
    return false;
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
    const QString path = entryPath();
    return QFileInfo::exists(path) && !entrySwitchedOff(path);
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
