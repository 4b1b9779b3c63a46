#include "command_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

#include "core/data_folder.h"
#include "core/environment.h"
#include "history/stored_history.h"
#include "instance/command_line.h"
#include "instance/command_output.h"
#include "instance/instance_protocol.h"
#include "instance_access.h"
#include "single_instance.h"

namespace tavelo {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kReplyTimeoutMs = 60000;
constexpr int kStartTimeoutMs = 30000;
constexpr int kStartPollMs = 50;

void writeTo(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

int fail(int code, const QString &message)
{
    writeTo(stderr, QStringLiteral("tavelo: %1\n").arg(message).toUtf8());
    return code;
}

// The terminal's width when standard output is one; 0 for a pipe or a file,
// where nothing is cut.
int terminalColumns()
{
    if (!::isatty(STDOUT_FILENO))
        return 0;
    winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    const int columns = qEnvironmentVariableIntValue("COLUMNS");
    return columns > 0 ? columns : 80;
}

void printEntries(const ListedEntries &entries, const QList<QString> &storedJson, bool json)
{
    QByteArray out;
    if (json) {
        for (const QString &record : storedJson)
            out += record.toUtf8() + '\n';
    } else {
        const int columns = terminalColumns();
        const int indexWidth = indexWidthOf(entries);
        for (const ListedEntry &entry : entries)
            out += plainEntryLine(entry, indexWidth, columns).toUtf8() + '\n';
    }
    writeTo(stdout, out);
    std::fflush(stdout);
}

void printEntries(const ListedEntries &entries, bool json)
{
    QList<QString> storedJson;
    if (json)
        for (const ListedEntry &entry : entries)
            storedJson.append(entry.item.toJsonString());
    printEntries(entries, storedJson, json);
}

// list and search without a running program: the stored history, read-only.
int answerFromStore(const CommandLine &line)
{
    const InstanceRequest &request = line.request;
    const bool search = request.command == QLatin1String("search");
    // The newest N of the whole history are its first N records: no need to
    // read (and parse) the rest.
    const qsizetype enough = !search && request.view == SortBy::all ? request.limit : -1;
    const ClipboardItems history = readStoredHistory(preferenceStorePath(), enough);
    printEntries(
        search ? searchEntries(history, request.query) : listEntries(history, request.view, request.limit), line.json);
    return 0;
}

// A socket where this command connects that another user's process serves:
// nothing is sent to it.
int foreignServer(const QString &socketName, const QLocalSocket &socket)
{
    uid_t peer = 0;
    peerIsThisUser(socket.socketDescriptor(), &peer);
    return fail(1,
        QStringLiteral("%1 is served by a program of another user (uid %2); nothing was sent to it")
            .arg(socketName)
            .arg(peer));
}

// show and toggle without a running program: start one (its window shows
// itself) and wait until it answers, so the next command finds it. The
// program is left none of this command's streams: a pipe that reads them
// would wait for it, and would end it once closed.
int startInstance(const QString &socketName)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return fail(1, QStringLiteral("Tavelo could not be started"));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket probe;
        probe.connectToServer(socketName);
        if (probe.waitForConnected(kConnectTimeoutMs))
            return peerIsThisUser(probe.socketDescriptor()) ? 0 : foreignServer(socketName, probe);
        QThread::msleep(kStartPollMs);
    }
    return fail(1, QStringLiteral("Tavelo was started but does not answer"));
}

// Sends the request and prints the reply.
int ask(QLocalSocket &socket, const CommandLine &line, const QByteArray &request)
{
    socket.write(request);
    ListedEntries entries;
    QList<QString> storedJson;
    // The reply is gathered here and only what is new is searched for the
    // end of a line: a listed text can be tens of megabytes, and asking the
    // socket for a whole line searches all it holds at every read.
    QByteArray pending;
    qsizetype searched = 0;
    while (true) {
        qsizetype end = -1;
        while ((end = pending.indexOf('\n', searched)) < 0) {
            searched = pending.size();
            if (socket.bytesAvailable() == 0) {
                if (socket.state() != QLocalSocket::ConnectedState)
                    return fail(1,
                        QStringLiteral("the running Tavelo closed the connection without an answer "
                                       "(an older version?); quit it and start it again"));
                if (!socket.waitForReadyRead(kReplyTimeoutMs) && socket.bytesAvailable() == 0
                    && socket.state() == QLocalSocket::ConnectedState)
                    return fail(1, QStringLiteral("the running Tavelo does not answer"));
            }
            pending += socket.readAll();
        }
        const ReplyLine reply = decodeReplyLine(pending.left(end + 1));
        pending.remove(0, end + 1);
        searched = 0;
        if (reply.protocol != kInstanceProtocol)
            return fail(1, protocolMismatchMessage(reply.protocol, kInstanceProtocol));
        if (reply.kind == ReplyLine::Kind::Entry) {
            const std::optional<ClipboardItem> item = ClipboardItem::fromJsonString(reply.record);
            if (!item)
                return fail(1, QStringLiteral("the running Tavelo sent an unreadable record"));
            entries.append({ reply.index, *item });
            storedJson.append(reply.record);
            continue;
        }
        if (reply.kind != ReplyLine::Kind::Status)
            return fail(1, QStringLiteral("the running Tavelo sent an answer this tavelo cannot read"));
        if (!reply.ok)
            return fail(1, reply.message);
        const QString &command = line.request.command;
        if (command == QLatin1String("list") || command == QLatin1String("search"))
            printEntries(entries, storedJson, line.json);
        else if (!reply.message.isEmpty())
            writeTo(stdout, reply.message.toUtf8() + '\n');
        return 0;
    }
}

} // namespace

int runCommandLine(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavelo"));
    const QString version = Environment::current().version();
    QCoreApplication::setApplicationVersion(version);

    CommandLine line = parseCommandLine(QCoreApplication::arguments(), version);
    switch (line.action) {
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        writeTo(stdout, line.output.toUtf8());
        return 0;
    case CommandLine::Action::Fail:
        return fail(2, line.output);
    case CommandLine::Action::RunWindow:
        return fail(2, QStringLiteral("no command given (see tavelo --help)"));
    case CommandLine::Action::Send:
        break;
    }
    if (line.readStdin) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return fail(1, QStringLiteral("standard input cannot be read"));
        // Bytes that are not UTF-8 are replaced, as a decoding would.
        line.request.text = in.readAll();
        if (!QByteArrayView(line.request.text).isValidUtf8())
            line.request.text = QString::fromUtf8(line.request.text).toUtf8();
    }
    if (line.request.command == QLatin1String("add") && line.request.text.isEmpty())
        return fail(2, QStringLiteral("nothing to add: the text is empty"));

    QString noFolder;
    const QString socketName = SingleInstance::serverName(dataFolder(), &noFolder);
    if (socketName.isEmpty()) // no running program can be reached, nor started
        return line.reach == CommandReach::ReadsStore ? answerFromStore(line) : fail(1, noFolder);
    // Made before connecting: the program drops a connection that sends
    // nothing for a while, and a text of tens of megabytes takes a moment.
    const QByteArray request = encodeRequest(line.request);
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        switch (line.reach) {
        case CommandReach::StartsInstance:
            return startInstance(socketName);
        case CommandReach::ReadsStore:
            return answerFromStore(line);
        case CommandReach::NeedsInstance:
            writeTo(stderr, "Tavelo is not running\n");
            return 1;
        }
    }
    // Checked before anything is sent: a request may carry a secret.
    if (!peerIsThisUser(socket.socketDescriptor()))
        return foreignServer(socketName, socket);
    return ask(socket, line, request);
}

} // namespace tavelo
