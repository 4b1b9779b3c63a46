#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/enums.h"

namespace tavelo {

// One command for the running program, as the command line gives it and the
// instance socket carries it (instance_protocol.h).
struct InstanceRequest {
    QString command; // "show", "list", "copy", ... ("activate": a second plain start)
    qsizetype limit = -1; // list: at most this many entries; negative: all
    SortBy view = SortBy::all; // list: all, pinned, images or text
    QString query; // search
    qsizetype index = -1; // copy, delete, pin: the entry's position, 0 = newest
    QByteArray text; // add: UTF-8 (a text may be tens of megabytes: it is never decoded on its way)
    qint64 seconds = -1; // pause: for this long; negative: until resumed
    bool operator==(const InstanceRequest &) const = default;
};

// What a command needs when no instance is running.
enum class CommandReach {
    StartsInstance, // show, toggle: start the program
    ReadsStore, // list, search: read the stored history directly
    NeedsInstance, // every other: "Tavelo is not running"
};

// The command line of `tavelo`, parsed.
struct CommandLine {
    enum class Action {
        RunWindow, // no command: start the program (or bring the running one forward)
        Help, // print `output`
        Version, // print `output`
        Send, // carry out `request`
        Fail, // bad arguments: print `output` (one line), exit 2
    };
    Action action = Action::RunWindow;
    InstanceRequest request;
    CommandReach reach = CommandReach::NeedsInstance;
    bool json = false; // list, search: the records' stored JSON form, one a line
    bool readStdin = false; // add: the text comes from standard input
    bool noDragOut = false; // RunWindow: cards cannot be dragged out in this run
    QString output;
};

// The views the command line names: "all", "pinned", "images", "text".
QString viewName(SortBy view);
std::optional<SortBy> viewNamed(const QString &name);

// A duration as `pause --for` takes it: whole numbers with a unit each, s, m,
// h or d ("90s", "10m", "1h30m"), from one second to kLongestPause.
inline constexpr qint64 kLongestPause = 30 * 24 * 3600;
std::optional<qint64> secondsNamed(const QString &text);

// Whether the arguments (the program's name first) ask for a command, help
// or the version, rather than the window: the first argument that is not an
// option names a command, or help or the version is asked for.
bool isCommandInvocation(const QStringList &arguments);

// Parses the arguments (the program's name first). `version` is printed by
// --version.
CommandLine parseCommandLine(const QStringList &arguments, const QString &version);

} // namespace tavelo
