/*
 * Turns the program's arguments into a CommandLine that says what to do, without printing, exiting
 * or contacting an instance. parseCommandLine lets QCommandLineParser split options from words,
 * looks the first word up in kCommands, refuses options that do not belong to that command, then
 * fills the request from the remaining words. Any bad input comes back as a Fail line with its
 * message. isCommandInvocation is a lighter look at the raw arguments that uses the same table.
 */
#include "instance/command_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <array>

namespace tavelo {

namespace {

// One row of the command table, which drives the lookup, the help text, the usage shown in errors
// and the reach. A new command needs a row here, and also a branch in parseCommandLine if it takes
// arguments, since a command without one is refused any.
struct CommandInfo {
    const char *name;
    const char *usage;
    const char *summary;
    CommandReach reach;
};

// Every command of the command line, in the order --help lists them.
constexpr std::array kCommands {
    CommandInfo {
        "show", "show", "show the window next to the pointer (starts Tavelo if needed)", CommandReach::StartsInstance },
    CommandInfo { "hide", "hide", "hide the window", CommandReach::NeedsInstance },
    CommandInfo { "toggle", "toggle", "show the window next to the pointer, or hide it when it is in front",
        CommandReach::StartsInstance },
    CommandInfo { "pause", "pause [--for DURATION]",
        "pause clipboard capture until resumed, or for DURATION (10m, 1h, 1h30m, 90s)", CommandReach::NeedsInstance },
    CommandInfo { "resume", "resume", "resume clipboard capture", CommandReach::NeedsInstance },
    CommandInfo { "list", "list [--limit N] [--view all|pinned|images|text] [--json]",
        "the history, newest first: index, kind, first line", CommandReach::ReadsStore },
    CommandInfo { "search", "search QUERY [--json]", "the entries whose text (or recognised text) contains QUERY",
        CommandReach::ReadsStore },
    CommandInfo { "copy", "copy INDEX", "put entry INDEX back on the clipboard", CommandReach::NeedsInstance },
    CommandInfo { "add", "add [TEXT]", "add TEXT (or standard input, when absent or -) to the history",
        CommandReach::NeedsInstance },
    CommandInfo { "delete", "delete INDEX", "delete entry INDEX", CommandReach::NeedsInstance },
    CommandInfo { "pin", "pin INDEX", "pin entry INDEX, or unpin it when pinned", CommandReach::NeedsInstance },
};

// Names match exactly, case included. The result points into the static table, so it can be kept;
// null means there is no such command.
const CommandInfo *findCommand(const QString &name)
{
    for (const CommandInfo &info : kCommands)
        if (name == QLatin1String(info.name))
            return &info;
    return nullptr;
}

// Reads a count or a position. The plus sign is tested separately because toLongLong accepts it:
// "5" gives 5, while "+5", "-1" and "5x" give nothing.
std::optional<qsizetype> countNamed(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 0 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return qsizetype(value);
}

// Starts from a fresh CommandLine, so nothing a caller had already filled in reaches a failed
// result.
CommandLine failure(const QString &message)
{
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.output = message;
    return line;
}

QString helpText(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    // "Usage: " and the program as it was called: name it as the user knows it.
    const qsizetype options = text.indexOf(QStringLiteral(" [options]"));
    // The 7 is the length of "Usage: ". For "Usage: /usr/bin/tavelo [options]" the options start
    // at 22, so the 15 characters of the path are replaced. If the text has another shape, it
    // stays as it is.
    if (text.startsWith(QStringLiteral("Usage: ")) && options > 0)
        text.replace(7, options - 7, QStringLiteral("tavelo"));
    text += QStringLiteral("\nCommands:\n");
    for (const CommandInfo &info : kCommands)
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(info.usage), QLatin1String(info.summary));
    text += QStringLiteral("\nINDEX counts from 0 for the newest entry, as `tavelo list` prints it.\n"
                           "Without a command, Tavelo starts (or brings its running window to the front).\n");
    return text;
}

} // namespace

QString viewName(SortBy view)
{
    switch (view) {
    case SortBy::pinned:
        return QStringLiteral("pinned");
    case SortBy::images:
        return QStringLiteral("images");
    case SortBy::text:
        return QStringLiteral("text");
    // Any other SortBy value also reads as "all".
    default:
        return QStringLiteral("all");
    }
}

// Searches through viewName, so the spelling of each view is written down once and both directions
// agree.
std::optional<SortBy> viewNamed(const QString &name)
{
    for (SortBy view : { SortBy::all, SortBy::pinned, SortBy::images, SortBy::text })
        if (viewName(view) == name)
            return view;
    return std::nullopt;
}

// Adds up the parts from left to right. For "1h30m" the first match gives 3600 and moves to offset
// 2, the second adds 1800 and ends the text, so the result is 5400. Units may come in any order or
// repeat.
std::optional<qint64> secondsNamed(const QString &text)
{
    static const QRegularExpression part(QStringLiteral("(\\d{1,7})([smhd])"));
    qint64 total = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        // The match has to begin exactly at the offset. Without the anchor, the search would skip
        // over stray characters and accept "1h, 30m".
        const QRegularExpressionMatch match
            = part.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            return std::nullopt;
        // The pattern allows at most 7 digits, so the conversion cannot fail and even 9999999 days
        // in seconds fit a qint64 easily.
        const qint64 count = match.captured(1).toLongLong();
        switch (match.captured(2).front().unicode()) {
        case 's':
            total += count;
            break;
        case 'm':
            total += count * 60;
            break;
        case 'h':
            total += count * 3600;
            break;
        // Only d is left here, as the pattern admits no other unit.
        default:
            total += count * 24 * 3600;
        }
        at = match.capturedEnd();
    }
    // Also refuses an empty text, which skips the loop and leaves 0, and "0s". "30d" is exactly
    // the limit of 2592000 and passes; "31d" does not.
    if (total < 1 || total > kLongestPause)
        return std::nullopt;
    return total;
}

// Reads the arguments without a parser, so it reports no errors. The first one without a leading
// dash settles the answer, whether it is known or not: "list" gives true, "lists" gives false.
bool isCommandInvocation(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return false;
        if (argument.startsWith(QLatin1Char('-'))) {
            for (const char *asked : { "-h", "--help", "-?", "--help-all", "-v", "--version" })
                if (argument == QLatin1String(asked))
                    return true;
            continue;
        }
        return findCommand(argument) != nullptr;
    }
    return false;
}

CommandLine parseCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tavelo, the clipboard history."));
    // Makes "-json" mean the same as "--json" instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption limit(
        QStringLiteral("limit"), QStringLiteral("list: at most N entries."), QStringLiteral("N"));
    const QCommandLineOption view(
        QStringLiteral("view"), QStringLiteral("list: all, pinned, images or text."), QStringLiteral("view"));
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("list, search: each entry's stored JSON record, one a line."));
    const QCommandLineOption pauseFor(QStringLiteral("for"),
        QStringLiteral("pause: for this long (10m, 1h, 1h30m, 90s), then capture resumes."),
        QStringLiteral("DURATION"));
    const QCommandLineOption noDragOut(
        QStringLiteral("no-drag-out"), QStringLiteral("Without a command: cards cannot be dragged out in this run."));
    parser.addOptions({ limit, view, json, pauseFor, noDragOut });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("One of the commands below."),
        QStringLiteral("[command] [arguments]"));

    // parse only reports an error, where process would print it and end the program. It comes
    // first, so an unknown option fails even next to --help.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    CommandLine line;
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.output = helpText(parser);
        return line;
    }
    if (parser.isSet(versionOption)) {
        line.action = CommandLine::Action::Version;
        line.output = QStringLiteral("tavelo %1\n").arg(version);
        return line;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        // These options only refine a command, so they are refused here rather than ignored.
        // --no-drag-out is the reverse: it is accepted here and refused once a command is named.
        for (const QCommandLineOption *option : { &limit, &view, &json, &pauseFor })
            if (parser.isSet(*option))
                return failure(QStringLiteral("--%1 needs a command (see tavelo --help)").arg(option->names().first()));
        line.noDragOut = parser.isSet(noDragOut);
        return line;
    }

    const QString name = positional.first();
    const CommandInfo *info = findCommand(name);
    if (!info)
        return failure(QStringLiteral("unknown command '%1' (see tavelo --help)").arg(name));
    const QStringList rest = positional.mid(1);
    const bool listing = name == QLatin1String("list");
    const bool searching = name == QLatin1String("search");
    if (parser.isSet(noDragOut))
        return failure(QStringLiteral("--no-drag-out is for starting Tavelo, not for %1").arg(name));
    // Options are checked against the command before its arguments are, so "copy --limit 3"
    // complains about --limit and not about the absent INDEX.
    for (const QCommandLineOption *option : { &limit, &view })
        if (parser.isSet(*option) && !listing)
            return failure(QStringLiteral("%1 takes no --%2").arg(name, option->names().first()));
    if (parser.isSet(json) && !listing && !searching)
        return failure(QStringLiteral("%1 takes no --json").arg(name));
    const bool pausing = name == QLatin1String("pause");
    if (parser.isSet(pauseFor) && !pausing)
        return failure(QStringLiteral("%1 takes no --for").arg(name));

    line.action = CommandLine::Action::Send;
    // The reach comes from the table, so the caller can tell what to do when no instance runs
    // without knowing the commands.
    line.reach = info->reach;
    line.json = parser.isSet(json);
    line.request.command = name;
    const auto tooMany = [&] {
        return failure(
            QStringLiteral("too many arguments for %1: usage: tavelo %2").arg(name, QLatin1String(info->usage)));
    };

    if (listing) {
        if (!rest.isEmpty())
            return tooMany();
        // Without --limit the request keeps -1, meaning all entries, so an explicit 0 stays
        // distinct from it.
        if (parser.isSet(limit)) {
            const std::optional<qsizetype> n = countNamed(parser.value(limit));
            if (!n)
                return failure(
                    QStringLiteral("--limit needs a whole number of 0 or more, not '%1'").arg(parser.value(limit)));
            line.request.limit = *n;
        }
        if (parser.isSet(view)) {
            const std::optional<SortBy> v = viewNamed(parser.value(view));
            if (!v)
                return failure(
                    QStringLiteral("--view is all, pinned, images or text, not '%1'").arg(parser.value(view)));
            line.request.view = *v;
        }
    } else if (searching) {
        if (rest.isEmpty())
            return failure(QStringLiteral("search needs a QUERY: usage: tavelo %1").arg(QLatin1String(info->usage)));
        // A query of several words must be quoted in the shell to arrive as one argument; "search
        // two words" is refused.
        if (rest.size() > 1)
            return tooMany();
        line.request.query = rest.first();
    } else if (name == QLatin1String("add")) {
        if (rest.size() > 1)
            return tooMany();
        // Both "add" and "add -" read standard input, and request.text then stays empty for the
        // caller to fill.
        line.readStdin = rest.isEmpty() || rest.first() == QLatin1String("-");
        if (!line.readStdin)
            line.request.text = rest.first().toUtf8();
    } else if (name == QLatin1String("copy") || name == QLatin1String("delete") || name == QLatin1String("pin")) {
        if (rest.isEmpty())
            return failure(QStringLiteral("%1 needs an INDEX: usage: tavelo %2").arg(name, QLatin1String(info->usage)));
        if (rest.size() > 1)
            return tooMany();
        const std::optional<qsizetype> index = countNamed(rest.first());
        if (!index)
            return failure(QStringLiteral("INDEX is a whole number of 0 or more, not '%1'").arg(rest.first()));
        line.request.index = *index;
    } else if (!rest.isEmpty()) {
        // Reached by show, hide, toggle, pause and resume, which take no words. "pause 10m"
        // therefore fails, as a duration is given through --for.
        return tooMany();
    }
    // A plain pause leaves seconds at -1, which means until resumed.
    if (pausing && parser.isSet(pauseFor)) {
        const std::optional<qint64> seconds = secondsNamed(parser.value(pauseFor));
        if (!seconds)
            return failure(QStringLiteral("--for needs a duration from 1s to 30d such as 10m, 1h or 1h30m, not '%1'")
                               .arg(parser.value(pauseFor)));
        line.request.seconds = *seconds;
    }
    return line;
}

} // namespace tavelo
