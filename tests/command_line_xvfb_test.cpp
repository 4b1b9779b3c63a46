#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>

#include "core/preference_store.h"
#include "file_mode.h"
#include "instance/instance_protocol.h"
#include "models/clipboard_item.h"
#include "other_user.h"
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

// A peer of the instance socket run as another user (socket_peer_helper):
// a listener planted where a command might connect, or a client.
class OtherUsersPeer {
public:
    ~OtherUsersPeer()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    // Listens at `path` (in a folder that user may write); true once it does.
    bool listen(const QString &path)
    {
        start({ QStringLiteral("listen"), path });
        return waitUntil([&] { return m_output.contains("listening\n") || m_process.state() == QProcess::NotRunning; },
                   kTimeoutMs)
            && m_output.contains("listening\n");
    }

    // Sends one request line to `path` and gives all it printed once the
    // other end has closed.
    QByteArray ask(const QString &path, const QByteArray &line)
    {
        start({ QStringLiteral("ask"), path, QString::fromUtf8(line) });
        waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, kTimeoutMs);
        return output();
    }

    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

private:
    void start(const QStringList &arguments)
    {
        const auto [program, all] = OtherUser::command(QStringLiteral(TAVELO_PEER_HELPER), arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
            [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(program, all);
        m_process.waitForStarted(kTimeoutMs);
    }

    QProcess m_process;
    QByteArray m_output;
};

// What the commands print on standard error when all is well: nothing, in
// particular no warning of Qt's about the runtime folder.
void expectNoWarning(const ClientResult &r, const char *command)
{
    EXPECT_FALSE(r.err.contains("QStandardPaths")) << command << ": " << r.err.toStdString();
}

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
        // toggle hides only a window in front; on a loaded machine the window
        // can be visible a while before it has the focus.
        if (c.visibleAfter == 0 && QLatin1String(c.command) == QLatin1String("toggle")) {
            ASSERT_TRUE(waitUntil([] { return visibleTaveloWindows().contains(focusedWindow()); }, kTimeoutMs));
        }
        ok({ QString::fromLatin1(c.command) });
        EXPECT_TRUE(waitUntil([&] { return visibleTaveloWindows().size() == c.visibleAfter; }, kTimeoutMs))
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

    // A timed pause stores its end, says it, and a resume clears it.
    const QString endKey = AppSettings().pausedUntil.key();
    const auto storedEnd = [&] {
        PreferenceStore prefs(dataDir + QStringLiteral("/preferences.sqlite"), PreferenceStore::Access::ReadOnly);
        return prefAs<qint64>(prefs.value(endKey).result()).value;
    };
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString timed
        = QString::fromUtf8(ok({ QStringLiteral("pause"), QStringLiteral("--for"), QStringLiteral("10m") }));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Capture paused until .*\\d\\d:\\d\\d\n$")).match(timed).hasMatch())
        << timed.toStdString();
    EXPECT_EQ(storedCapture().value, false);
    EXPECT_GE(storedEnd(), before + 600'000);
    EXPECT_LE(storedEnd(), QDateTime::currentMSecsSinceEpoch() + 600'000);
    EXPECT_EQ(ok({ QStringLiteral("resume") }), "Capture resumed\n");
    EXPECT_TRUE(waitUntil([&] { return storedEnd() == 0; }));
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
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") }, {}, kTimeoutMs)
                                  .out;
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

// An image entry deleted with `tavelo delete`, the program then killed
// (SIGKILL) at once, or once the deletion is done: the next start shows the
// entry with its file or neither, never an entry without its file nor the
// file back as a new entry.
TEST_F(TaveloCommands, ADeletedImageStaysDeletedWhenTheProgramIsKilled)
{
    ASSERT_TRUE(QDir().mkpath(dataDir));
    // A PNG in the data folder named by a time gets its entry at the start.
    const auto putImage = [&](const QString &stamp) {
        const QString path = dataDir + QLatin1Char('/') + stamp + QStringLiteral(".png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    const auto listed = [&] { return texts({ QStringLiteral("list"), QStringLiteral("--json") }); };
    const auto startAndFind = [&](const QString &path) {
        startWithShow();
        return waitUntil([&] { return listed().contains(path); }, kTimeoutMs);
    };
    const auto remove = [&](const QString &path) {
        return ok({ QStringLiteral("delete"), QString::number(listed().indexOf(path)) });
    };
    // Until the process has ended whole (its socket closed too), not only
    // until its files are out of /proc.
    const auto ended = [](pid_t pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    const auto killProgram = [&] {
        const QList<pid_t> running = processesHolding(lockFile());
        ASSERT_FALSE(running.isEmpty());
        for (pid_t pid : running)
            ::kill(pid, SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return std::all_of(running.cbegin(), running.cend(), ended); }, kTimeoutMs));
    };

    const QString first = putImage(QStringLiteral("2024-01-01T10:00:00.000"));
    ASSERT_TRUE(startAndFind(first));
    EXPECT_EQ(remove(first), "Deleted\n");
    killProgram(); // at once: most likely before the removal is written

    // A file never deleted finds its entry: the start has looked at the files.
    const QString second = putImage(QStringLiteral("2024-01-02T10:00:00.000"));
    ASSERT_TRUE(startAndFind(second));
    EXPECT_EQ(listed().contains(first), QFile::exists(first)) << "the entry and its file, both or neither";
    EXPECT_EQ(remove(second), "Deleted\n");
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(second); }, kTimeoutMs));
    killProgram(); // once the deletion is done

    const QString third = putImage(QStringLiteral("2024-01-03T10:00:00.000"));
    ASSERT_TRUE(startAndFind(third));
    EXPECT_FALSE(listed().contains(second));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(listed().contains(first), QFile::exists(first));
}

// A preference file that is not ours (our table names, other columns) is
// moved aside untouched and a new store started: `list` answers at once, with
// the image files of the data folder back in the history.
TEST_F(TaveloCommands, AStoreThatIsNotOursIsSetAsideAndImagesComeBack)
{
    ASSERT_TRUE(QDir().mkpath(dataDir));
    const QString prefs = dataDir + QStringLiteral("/preferences.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(prefs);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE prefs (id INTEGER PRIMARY KEY, name TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO prefs (name) VALUES ('theirs')")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    QFile foreignFile(prefs);
    ASSERT_TRUE(foreignFile.open(QIODevice::ReadOnly));
    const QByteArray foreign = foreignFile.readAll();
    foreignFile.close();
    const QString image = dataDir + QStringLiteral("/2024-01-02T10:00:00.000.png");
    QImage pixels(8, 8, QImage::Format_RGB32);
    pixels.fill(Qt::darkCyan);
    ASSERT_TRUE(pixels.save(image, "PNG"));

    startWithShow();
    ClipboardItems listed;
    ASSERT_TRUE(waitUntil(
        [&] {
            const ClientResult r = tavelo({ QStringLiteral("list"), QStringLiteral("--json") });
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            listed.clear();
            for (const QByteArray &line : r.out.split('\n'))
                if (const std::optional<ClipboardItem> item = ClipboardItem::fromJsonUtf8(line))
                    listed.append(*item);
            return r.exitCode != 0 || !listed.isEmpty();
        },
        kTimeoutMs));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().text(), image);
    EXPECT_TRUE(listed.first().isImage());

    const QStringList aside = QDir(dataDir).entryList({ QStringLiteral("preferences.sqlite.unreadable-*") });
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dataDir + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), foreign) << "never written into";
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
        { QStringLiteral("pause"), QStringLiteral("--for"), QStringLiteral("10") },
        { QStringLiteral("pause"), QStringLiteral("--for"), QStringLiteral("31d") },
        { QStringLiteral("pause"), QStringLiteral("--for") },
        { QStringLiteral("resume"), QStringLiteral("--for"), QStringLiteral("10m") },
        { QStringLiteral("--for"), QStringLiteral("10m") },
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
    EXPECT_EQ(version.out.trimmed(), "tavelo " TAVELO_PROJECT_VERSION) << "the project's version is the one source";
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

// Without $XDG_RUNTIME_DIR, every name that another user could predict in the
// temporary folder is planted by that user (Qt's runtime-<user>, our
// tavelo-<uid> folder, and a socket at the name the socket would have had in
// /tmp itself): the commands reach none of them, print no warning, and use a
// folder of their own in the data folder.
TEST_F(TaveloCommands, WithoutARuntimeFolderNothingPlantedByAnotherUserIsReached)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "acting as another user needs root";
    ASSERT_TRUE(QFile::setPermissions(folder.dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    const QString tmp = folder.path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    environment.set("TMPDIR", tmp);
    environment.set("XDG_RUNTIME_DIR", QString());
    qunsetenv("XDG_RUNTIME_DIR");

    const QString socketName = SingleInstance::socketFileName(dataDir);
    const QString ours = tmp + QStringLiteral("/tavelo-%1").arg(::geteuid());
    for (const QString &planted : { tmp + QStringLiteral("/runtime-root"), ours }) {
        ASSERT_TRUE(QDir().mkpath(planted));
        ASSERT_TRUE(OtherUser::own(planted, 0700));
    }
    OtherUsersPeer inOurFolder;
    OtherUsersPeer inTmp;
    ASSERT_TRUE(inOurFolder.listen(ours + QLatin1Char('/') + socketName));
    ASSERT_TRUE(inTmp.listen(tmp + QLatin1Char('/') + socketName));

    const ClientResult add = tavelo({ QStringLiteral("add"), QStringLiteral("my password is hunter2") });
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_EQ(add.err, "Tavelo is not running\n");
    const ClientResult list = tavelo({ QStringLiteral("list") });
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err, "");

    // The program and its commands meet in the data folder's private folder.
    startWithShow();
    EXPECT_EQ(ok({ QStringLiteral("add"), QStringLiteral("my password is hunter2") }), "Added\n");
    EXPECT_EQ(ok({ QStringLiteral("list") }), "0  text   my password is hunter2\n");
    const QString runtime = dataDir + QStringLiteral("/runtime");
    EXPECT_EQ(fileMode(runtime), 0700);
    EXPECT_TRUE(QFileInfo::exists(runtime + QLatin1Char('/') + socketName));
    for (const char *command : { "list", "hide", "show" })
        expectNoWarning(tavelo({ QString::fromLatin1(command) }), command);

    for (OtherUsersPeer *planted : { &inOurFolder, &inTmp })
        EXPECT_FALSE(planted->output().contains("received")) << planted->output().toStdString();
}

// A listener of another user's process at the very name of the socket, in
// the user's own runtime folder, is told nothing: the command checks who
// serves the socket before it sends. And the program answers no other user.
TEST_F(TaveloCommands, EachEndOfTheSocketTalksOnlyToItsOwnUser)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "acting as another user needs root";
    ASSERT_TRUE(QFile::setPermissions(folder.dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther));
    const QString theirs = folder.path(QStringLiteral("theirs"));
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_TRUE(OtherUser::own(theirs, 0700));
    const QString socket = SingleInstance::serverName(dataDir);
    ASSERT_TRUE(socket.startsWith(folder.path(QStringLiteral("run"))));

    {
        OtherUsersPeer planted;
        ASSERT_TRUE(planted.listen(theirs + QStringLiteral("/planted.socket")));
        ASSERT_TRUE(QFile::rename(theirs + QStringLiteral("/planted.socket"), socket));
        for (const QStringList &arguments :
            { QStringList { QStringLiteral("add"), QStringLiteral("my password is hunter2") },
                QStringList { QStringLiteral("list") } }) {
            const ClientResult r = tavelo(arguments);
            const std::string shown = arguments.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(r.exitCode, 1) << shown;
            EXPECT_EQ(r.out, "") << shown << ": the forged entry is not shown";
            EXPECT_TRUE(r.err.contains(QStringLiteral("another user (uid %1)").arg(OtherUser::uid()).toUtf8()))
                << shown << ": " << r.err.toStdString();
        }
        // Each command connected, learnt who listens, and closed at once.
        EXPECT_TRUE(waitUntil([&] { return planted.output().count("received: \n") == 2; }, kTimeoutMs))
            << planted.output().toStdString();
        const QByteArray heard = planted.output();
        EXPECT_FALSE(heard.contains("hunter2")) << heard.toStdString();
        EXPECT_FALSE(heard.contains("command")) << heard.toStdString();
        QFile::remove(socket);
    }

    // The real program, reached through a link to its socket that the other
    // user can follow, answers that user nothing.
    startWithShow();
    ok({ QStringLiteral("add"), QStringLiteral("only mine") });
    // (The socket file is opened to everyone here, as the private folder
    // alone keeps others away in a real session.)
    const QString link = theirs + QStringLiteral("/link.socket");
    ASSERT_EQ(::link(QFile::encodeName(socket).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(link).constData(), 0777), 0);
    OtherUsersPeer client;
    const QByteArray answer
        = client.ask(link, "{\"protocol\":" + QByteArray::number(kInstanceProtocol) + ",\"command\":\"list\"}");
    EXPECT_TRUE(answer.contains("connected\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("answer: \n")) << answer.toStdString();
    EXPECT_FALSE(answer.contains("only mine")) << answer.toStdString();
    EXPECT_EQ(ok({ QStringLiteral("list") }), "0  text   only mine\n") << "its own user is still answered";
}
