#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "core/preference_store.h"
#include "history/instance_protocol.h"
#include "models/clipboard_item.h"
#include "settings/app_settings.h"
#include "single_instance.h"
#include "test_support.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

// The command line of the real `tavelo` program against the real program
// under the test's X server: each command's effect and output, the exit codes
// (0 done, 1 not done, 2 bad arguments), the stored history read while
// nothing runs, and a running program of another protocol version.

namespace {

constexpr int kTimeoutMs = 60000;

QString clipboardText()
{
    return QString::fromUtf8(runClient(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") })
                                 .out);
}

// The processes that hold a file open (the instance lock of a data folder):
// the program that `tavelo show` started in the background, and only it.
QList<pid_t> processesHolding(const QString &path)
{
    QList<pid_t> pids;
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return pids; // no such file: nobody holds it
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t id = pid_t(pid.toInt(&numeric));
        if (!numeric)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == target) {
                pids.append(id);
                break;
            }
    }
    return pids;
}

class TaveloCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.dir.isValid());
        const QString runtime = folder.path(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dataDir = folder.path(QStringLiteral("data"));
        // The program and its commands inherit these (runClient starts them).
        for (auto [name, value] : { std::pair { "TAVELO_DATA_DIR", dataDir }, std::pair { "XDG_RUNTIME_DIR", runtime },
                 std::pair { "XDG_CONFIG_HOME", folder.path(QStringLiteral("config")) },
                 std::pair { "XDG_DATA_HOME", folder.path(QStringLiteral("share")) } }) {
            environment.set(name, value);
        }
    }

    void TearDown() override
    {
        stopProgram();
        environment.restore();
    }

    ClientResult tavelo(const QStringList &arguments, const QByteArray &input = {})
    {
        return runClient(QStringLiteral(TAVELO_BINARY), arguments, input, kTimeoutMs);
    }

    // Runs a command that must succeed and gives its standard output.
    QByteArray ok(const QStringList &arguments, const QByteArray &input = {})
    {
        const ClientResult r = tavelo(arguments, input);
        EXPECT_EQ(r.exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString() << ": " << r.err.toStdString();
        return r.out;
    }

    // The records that `list --json` (or `search --json`) prints.
    ClipboardItems records(const QStringList &arguments)
    {
        ClipboardItems items;
        for (const QByteArray &line : ok(arguments).split('\n')) {
            if (line.isEmpty())
                continue;
            const std::optional<ClipboardItem> item = ClipboardItem::fromJsonUtf8(line);
            EXPECT_TRUE(item.has_value()) << line.left(200).toStdString();
            if (item)
                items.append(*item);
        }
        return items;
    }

    QStringList texts(const QStringList &arguments)
    {
        QStringList out;
        for (const ClipboardItem &item : records(arguments))
            out.append(item.text());
        return out;
    }

    QString lockFile() const { return dataDir + QStringLiteral("/instance.lock"); }

    // Starts the program the way a desktop shortcut does.
    void startWithShow()
    {
        ok({ QStringLiteral("show") });
        ASSERT_TRUE(waitUntil([] { return visibleTaveloWindows().size() == 1; }, kTimeoutMs));
    }

    void stopProgram()
    {
        for (pid_t pid : processesHolding(lockFile()))
            ::kill(pid, SIGTERM);
        EXPECT_TRUE(waitUntil([this] { return processesHolding(lockFile()).isEmpty(); }, kTimeoutMs));
    }

    TempFolder folder;
    QString dataDir;
    ScopedEnvironment environment;
};

} // namespace

TEST_F(TaveloCommands, CommandsDriveTheRunningProgram)
{
    // No program runs: show starts one, whose window comes up.
    ASSERT_TRUE(visibleTaveloWindows().isEmpty());
    startWithShow();
    ASSERT_EQ(processesHolding(lockFile()).size(), 1);

    // toggle hides the window in front and shows it again; hide and show.
    struct WindowCase {
        const char *command;
        int visibleAfter;
    };
    for (const WindowCase &c : { WindowCase { "toggle", 0 }, WindowCase { "toggle", 1 }, WindowCase { "hide", 0 },
             WindowCase { "hide", 0 }, WindowCase { "show", 1 }, WindowCase { "show", 1 } }) {
        ok({ QString::fromLatin1(c.command) });
        EXPECT_TRUE(waitUntil([&] { return visibleTaveloWindows().size() == c.visibleAfter; }, 10000))
            << c.command << " leaves " << c.visibleAfter << " window(s)";
    }
    EXPECT_EQ(processesHolding(lockFile()).size(), 1) << "show and toggle never start a second program";

    // add: an argument, standard input when absent or "-", kept exactly.
    EXPECT_EQ(ok({ QStringLiteral("add"), QStringLiteral("alpha Uno") }), "Added\n");
    EXPECT_EQ(ok({ QStringLiteral("add") }, "  beta\r\nsecond line\n"), "Added\n");
    EXPECT_EQ(ok({ QStringLiteral("add"), QStringLiteral("-") }, "Gamma tres"), "Added\n");
    EXPECT_EQ(ok({ QStringLiteral("add"), QStringLiteral("alpha Uno") }), "Already in the history\n");
    EXPECT_EQ(texts({ QStringLiteral("list"), QStringLiteral("--json") }),
        (QStringList {
            QStringLiteral("Gamma tres"), QStringLiteral("  beta\r\nsecond line\n"), QStringLiteral("alpha Uno") }));

    // Plain output to a pipe: index, kind, the whole first line.
    EXPECT_EQ(ok({ QStringLiteral("list") }), "0  text   Gamma tres\n1  text     beta\n2  text   alpha Uno\n");
    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("1") }), "0  text   Gamma tres\n");
    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("0") }), "");
    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--view"), QStringLiteral("images") }), "");

    // search: case-insensitive, the indexes of the whole history.
    EXPECT_EQ(ok({ QStringLiteral("search"), QStringLiteral("UNO") }), "2  text   alpha Uno\n");
    EXPECT_EQ(texts({ QStringLiteral("search"), QStringLiteral("a"), QStringLiteral("--json") }),
        (QStringList {
            QStringLiteral("Gamma tres"), QStringLiteral("  beta\r\nsecond line\n"), QStringLiteral("alpha Uno") }));
    EXPECT_EQ(ok({ QStringLiteral("search"), QStringLiteral("nothing like this") }), "") << "no match prints nothing";

    // pin toggles; the pinned view keeps the history's indexes.
    EXPECT_EQ(ok({ QStringLiteral("pin"), QStringLiteral("1") }), "Pinned\n");
    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--view"), QStringLiteral("pinned") }), "1  text     beta\n");
    const ClipboardItems listed = records({ QStringLiteral("list"), QStringLiteral("--json") });
    ASSERT_EQ(listed.size(), 3);
    EXPECT_TRUE(listed.at(1).pinned());
    EXPECT_EQ(ok({ QStringLiteral("pin"), QStringLiteral("1") }), "Unpinned\n");

    // copy puts the entry on the clipboard as a click on its card does.
    EXPECT_EQ(ok({ QStringLiteral("copy"), QStringLiteral("2") }), "Copied to clipboard\n");
    EXPECT_TRUE(waitUntil([] { return clipboardText() == QStringLiteral("alpha Uno"); }));

    // delete removes it; an index past the end is refused.
    EXPECT_EQ(ok({ QStringLiteral("delete"), QStringLiteral("0") }), "Deleted\n");
    EXPECT_EQ(texts({ QStringLiteral("list"), QStringLiteral("--json") }),
        (QStringList { QStringLiteral("  beta\r\nsecond line\n"), QStringLiteral("alpha Uno") }));
    for (const char *command : { "copy", "delete", "pin" }) {
        const ClientResult r = tavelo({ QString::fromLatin1(command), QStringLiteral("2") });
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.err, "tavelo: there is no entry 2: the newest is 0, the oldest 1\n") << command;
    }

    // pause and resume switch the tray's capture setting and store it.
    const QString captureKey = AppSettings().captureEnabled.key();
    const auto storedCapture = [&] {
        PreferenceStore prefs(dataDir + QStringLiteral("/preferences.sqlite"), PreferenceStore::Access::ReadOnly);
        return prefAs<bool>(prefs.value(captureKey).result());
    };
    EXPECT_EQ(ok({ QStringLiteral("pause") }), "Capture paused\n");
    EXPECT_EQ(storedCapture().value, false);
    EXPECT_TRUE(storedCapture().present());
    runClient(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") }, "copied while paused");
    QTest::qWait(500);
    EXPECT_FALSE(
        texts({ QStringLiteral("list"), QStringLiteral("--json") }).contains(QStringLiteral("copied while paused")));
    EXPECT_EQ(ok({ QStringLiteral("resume") }), "Capture resumed\n");
    EXPECT_EQ(storedCapture().value, true);
    runClient(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") }, "copied after resume");
    EXPECT_TRUE(waitUntil(
        [&] {
            return texts({ QStringLiteral("list"), QStringLiteral("--json") }).value(0)
                == QStringLiteral("copied after resume");
        },
        10000));

    // A text of 1 MB through standard input arrives whole.
    QByteArray large = "first line of a large text\n";
    while (large.size() < 1024 * 1024)
        large += "0123456789 abcdefghijklmnopqrstuvwxyz ÄÖÜ äöü\n";
    EXPECT_EQ(ok({ QStringLiteral("add") }, large), "Added\n");
    const ClipboardItems newest
        = records({ QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("1") });
    ASSERT_EQ(newest.size(), 1);
    EXPECT_EQ(newest.first().text(), QString::fromUtf8(large));
    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("1") }),
        "0  text   first line of a large text\n");
}

// A text of 50 MB through the real command line: added once, listed and
// copied back exactly, and known when added again.
TEST_F(TaveloCommands, AFiftyMegabyteTextGoesInAndComesBackExactly)
{
    startWithShow();
    QByteArray large = "first line of a text of fifty megabytes\n";
    for (int i = 0; large.size() < 50 * 1024 * 1024; ++i)
        large += "\"quoted\" \\ \t \xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80 line " + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(ok({ QStringLiteral("add") }, large), "Added\n");
    ok({ QStringLiteral("add"), QStringLiteral("a short one after it") });
    EXPECT_EQ(ok({ QStringLiteral("add") }, large), "Already in the history\n");

    const ClipboardItems listed
        = records({ QStringLiteral("list"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("2") });
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed.at(0).text(), QStringLiteral("a short one after it"));
    EXPECT_TRUE(listed.at(1).textUtf8() == large) << "the text comes back byte for byte";
    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("2") }),
        "0  text   a short one after it\n1  text   first line of a text of fifty megabytes\n");

    EXPECT_EQ(ok({ QStringLiteral("copy"), QStringLiteral("1") }), "Copied to clipboard\n");
    const QByteArray pasted = runClient(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") }, {}, kTimeoutMs).out;
    EXPECT_TRUE(pasted == large) << "pasted " << pasted.size() << " bytes";
    EXPECT_EQ(records({ QStringLiteral("list"), QStringLiteral("--json") }).size(), 2) << "the copy is known already";
}

TEST_F(TaveloCommands, WithoutARunningProgramListAndSearchReadTheStoreAndWritingCommandsRefuse)
{
    // A history made by the program, which then ends.
    startWithShow();
    for (const char *text : { "one Apple", "two Pear", "three apple pie" })
        ok({ QStringLiteral("add"), QString::fromLatin1(text) });
    ok({ QStringLiteral("pin"), QStringLiteral("1") });
    const QByteArray listedWhileRunning = ok({ QStringLiteral("list"), QStringLiteral("--json") });
    stopProgram();
    ASSERT_TRUE(visibleTaveloWindows().isEmpty());

    const QString prefs = dataDir + QStringLiteral("/preferences.sqlite");
    const QDateTime modified = QFileInfo(prefs).lastModified();
    const qint64 size = QFileInfo(prefs).size();

    EXPECT_EQ(ok({ QStringLiteral("list"), QStringLiteral("--json") }), listedWhileRunning);
    EXPECT_EQ(ok({ QStringLiteral("list") }), "0  text   three apple pie\n1  text   two Pear\n2  text   one Apple\n");
    EXPECT_EQ(
        ok({ QStringLiteral("list"), QStringLiteral("--view"), QStringLiteral("pinned") }), "1  text   two Pear\n");
    EXPECT_EQ(
        ok({ QStringLiteral("search"), QStringLiteral("APPLE") }), "0  text   three apple pie\n2  text   one Apple\n");

    for (const QStringList &arguments :
        QList<QStringList> { { QStringLiteral("hide") }, { QStringLiteral("pause") }, { QStringLiteral("resume") },
            { QStringLiteral("copy"), QStringLiteral("0") }, { QStringLiteral("add"), QStringLiteral("x") },
            { QStringLiteral("delete"), QStringLiteral("0") }, { QStringLiteral("pin"), QStringLiteral("0") } }) {
        const ClientResult r = tavelo(arguments);
        EXPECT_EQ(r.exitCode, 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.err, "Tavelo is not running\n") << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.out, "");
    }
    EXPECT_TRUE(processesHolding(lockFile()).isEmpty()) << "no command but show and toggle starts the program";
    EXPECT_EQ(QFileInfo(prefs).lastModified(), modified) << "reading leaves the store as it was";
    EXPECT_EQ(QFileInfo(prefs).size(), size);

    // An empty data folder lists nothing and creates no store.
    qputenv("TAVELO_DATA_DIR", QFile::encodeName(folder.path(QStringLiteral("empty"))));
    EXPECT_EQ(ok({ QStringLiteral("list") }), "");
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("empty/preferences.sqlite"))));
}

// Bad arguments: one line on standard error, exit code 2, nothing started.
TEST_F(TaveloCommands, BadArgumentsExitWithTwo)
{
    const QList<QStringList> cases {
        { QStringLiteral("frobnicate") },
        { QStringLiteral("list"), QStringLiteral("--limit"), QStringLiteral("many") },
        { QStringLiteral("list"), QStringLiteral("--limit") },
        { QStringLiteral("list"), QStringLiteral("--view"), QStringLiteral("snippets") },
        { QStringLiteral("list"), QStringLiteral("--bogus") },
        { QStringLiteral("list"), QStringLiteral("extra") },
        { QStringLiteral("search") },
        { QStringLiteral("search"), QStringLiteral("a"), QStringLiteral("b") },
        { QStringLiteral("search"), QStringLiteral("a"), QStringLiteral("--limit"), QStringLiteral("3") },
        { QStringLiteral("copy") },
        { QStringLiteral("copy"), QStringLiteral("first") },
        { QStringLiteral("copy"), QStringLiteral("-1") },
        { QStringLiteral("delete"), QStringLiteral("1"), QStringLiteral("2") },
        { QStringLiteral("pin"), QStringLiteral("1.5") },
        { QStringLiteral("show"), QStringLiteral("now") },
        { QStringLiteral("toggle"), QStringLiteral("--json") },
        { QStringLiteral("add"), QStringLiteral("a"), QStringLiteral("b") },
        { QStringLiteral("add"), QStringLiteral("") },
        { QStringLiteral("--json") },
    };
    for (const QStringList &arguments : cases) {
        const ClientResult r = tavelo(arguments);
        const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(r.exitCode, 2) << shown << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << shown << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("tavelo: ")) << shown << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, "") << shown;
    }
    EXPECT_TRUE(visibleTaveloWindows().isEmpty());
    EXPECT_TRUE(processesHolding(lockFile()).isEmpty());

    const ClientResult help = tavelo({ QStringLiteral("--help") });
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: tavelo [options]"));
    EXPECT_TRUE(help.out.contains("list [--limit N] [--view all|pinned|images|text] [--json]"));
    const ClientResult version = tavelo({ QStringLiteral("--version") });
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("tavelo ")) << version.out.toStdString();
}

// A program that speaks another version of the protocol is named clearly,
// whichever side is the newer one.
TEST_F(TaveloCommands, AnotherProtocolVersionIsAnsweredClearly)
{
    // A running program of version 2, as far as this command can tell.
    QLocalServer newer;
    ASSERT_TRUE(newer.listen(SingleInstance::serverName(dataDir)));
    QObject::connect(&newer, &QLocalServer::newConnection, &newer, [&] {
        QLocalSocket *client = newer.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead, client, [client] {
            if (!client->canReadLine())
                return;
            client->readAll();
            client->write(R"({"protocol":2,"ok":false,"code":"PROTOCOL_VERSION","message":"speak 2"})"
                          "\n");
            client->disconnectFromServer();
        });
    });
    for (const char *command : { "pause", "list", "show" }) {
        const ClientResult r = tavelo({ QString::fromLatin1(command) });
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("tavelo: %1\n").arg(protocolMismatchMessage(2, 1)))
            << command;
    }
    newer.close();

    // The real program, asked in version 2, answers in its own version why not.
    startWithShow();
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName(dataDir));
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(R"({"protocol":2,"command":"list"})"
                 "\n");
    ASSERT_TRUE(waitUntil([&] { return socket.canReadLine(); }, 10000));
    const ReplyLine reply = decodeReplyLine(socket.readLine());
    EXPECT_EQ(reply.kind, ReplyLine::Kind::Status);
    EXPECT_EQ(reply.protocol, kInstanceProtocol);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.code, QStringLiteral("PROTOCOL_VERSION"));
    EXPECT_EQ(reply.message, protocolMismatchMessage(kInstanceProtocol, 2));
}
