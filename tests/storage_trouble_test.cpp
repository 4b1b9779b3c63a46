#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>

#include "capture/app_state.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "fake_system_clipboard.h"
#include "history/history_file.h"
#include "history/history_store.h"
#include "history/snippet_store.h"
#include "record_lists.h"
#include "settings/app_settings.h"
#include "settings/preference_keys.h"
#include "sqlite_write_lock.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// A data folder that cannot be written and a disk that fills up, on real
// file systems: a small tmpfs mounted (and made read-only) by a child run of
// this program inside user and mount namespaces of its own, where whoever
// runs the tests is root over the mounts (root's disregard of permissions
// does not matter there, and the mounts go with the child). A failing write
// is also made without any mount, by a file-size limit on a child.

namespace {

constexpr char kChildVariable[] = "TAVELO_STORAGE_TROUBLE_CHILD";
constexpr char kCannotMount[] = "a small file system cannot be mounted here";

bool inChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

// What a child run of one test of this program gave.
struct ChildRun {
    bool ran = false; // the test ran to its end (passed or failed)
    bool passed = false;
    QString output;
};

ChildRun runChild(const QString &program, const QStringList &before, const QString &test)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program,
        before + QStringList { QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + test });
    if (!child.waitForStarted() || !child.waitForFinished(120000))
        return {};
    ChildRun run;
    run.output = QString::fromLocal8Bit(child.readAll());
    run.ran = run.output.contains(QLatin1String("[==========]")) && !run.output.contains(QLatin1String(kCannotMount));
    run.passed = run.ran && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && run.output.contains(QLatin1String("[  PASSED  ] 1 test"));
    return run;
}

// Runs the test again inside new mount namespaces: with a user namespace
// first (anyone), then without (root where user namespaces are not allowed).
ChildRun runInMountNamespace(const QString &test)
{
    const QStringList privateMounts { QStringLiteral("--mount"), QStringLiteral("--propagation"),
        QStringLiteral("private") };
    ChildRun run = runChild(QStringLiteral("unshare"),
        QStringList { QStringLiteral("--user"), QStringLiteral("--map-root-user") } + privateMounts, test);
    if (!run.ran && !run.output.contains(QLatin1String("[==========]")))
        run = runChild(QStringLiteral("unshare"), privateMounts, test);
    return run;
}

// A tmpfs of `size` on `folder`, in the child's own mount namespace.
bool mountSmall(const QString &folder, const QByteArray &size)
{
    return ::mount("tavelo-test", QFile::encodeName(folder).constData(), "tmpfs", 0, ("size=" + size).constData()) == 0;
}

bool remount(const QString &folder, bool readOnly)
{
    return ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
               nullptr)
        == 0;
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + QLatin1Char('/') + name);
        f.open(QIODevice::ReadOnly);
        files.insert(name, f.readAll());
    }
    return files;
}

// SQLite's own check of the whole file, through a connection of its own.
QString integrityOf(const QString &file)
{
    const QString name = QUuid::createUuid().toString();
    QString result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                result = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QStringList storedTexts(const QString &file)
{
    return texts(readHistoryFile(file).value_or(ClipboardItems {}));
}

// Writes a history of "c", pinned "b" and "a" (newest first) and closes it.
void writeHistory(const QString &file)
{
    PreferenceStore prefs(file);
    AppSettings settings;
    HistoryStore store(prefs, settings.maxUnpinned);
    await(store.getData());
    for (const char *t : { "a", "b", "c" })
        store.addTextItem(QLatin1String(t));
    store.pinSingleItem(QStringLiteral("b"));
}

const QStringList kStored { QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a") };

// One run of the program's state over a preference file: the toasts are
// recorded. Members go in reverse, the state first.
struct RunOn {
    explicit RunOn(const QString &file)
        : prefs(file)
    {
        state.setToastPresenter(&toasts);
    }

    PreferenceStore prefs;
    ChannelRegistry channels;
    FakeSystemClipboard clipboard;
    RecordingToasts toasts;
    AppState state { prefs, channels, clipboard };
    HistoryStore &history() { return state.historyStore(); }
};

// Until the write asked for last has been tried.
void waitForWriteAttempt(HistoryStore &history, PreferenceStore &prefs)
{
    ASSERT_TRUE(waitUntil([&] { return !history.hasPendingWrite(); }));
    prefs.waitForIdle();
    QCoreApplication::processEvents(); // its outcome
    QCoreApplication::processEvents();
}

constexpr int kResumeWaitMs = 2 * PersistedItemList::kRetryDelayMs + 2000;

// A run opened on a store file that is not a database at all: the store
// moves the file aside while it loads, to `aside`.
class SetAsideStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'G'));
        }
        run = std::make_unique<RunOn>(file);
        ::testing::internal::CaptureStderr();
        await(run->history().getData());
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(waitUntil([&] { return !run->prefs.setAsideTo.read().isEmpty(); }));
        aside = run->prefs.setAsideTo.read();
    }

    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    std::unique_ptr<RunOn> run;
    QString aside;
};

} // namespace

// A read-only data folder: the stored history is read and shown, a new copy
// is kept in memory and marked as not saved, the notice says what is wrong
// and where, the user is told once (not once per store), and nothing on
// disk changes. Once the
// folder can be written again, the copy is written and marks and notice go.
TEST(StorageTroubleChild, ReadOnlyDataFolder)
{
    if (!inChild())
        GTEST_SKIP() << "runs as a child in a mount namespace only";
    TempFolder folder;
    const QString data = folder.path(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    if (!mountSmall(data, "4m")) {
        std::puts(kCannotMount);
        GTEST_SKIP() << kCannotMount;
    }
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(data).constData(), MNT_DETACH); });
    const QString file = data + QStringLiteral("/prefs.sqlite");
    writeHistory(file);
    // A record that cannot be read: kept aside by the first load that can write.
    const QString broken = QStringLiteral("{broken");
    {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO list_records (key, ord, id_hash, value) VALUES (?, 1000, 0, ?)"));
            q.addBindValue(prefkeys::kHistory);
            q.addBindValue(broken);
            ASSERT_TRUE(q.exec());
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    const QMap<QString, QByteArray> before = filesIn(data);
    ASSERT_TRUE(remount(data, true));

    RunOn run(file);
    await(run.history().getData());
    await(run.state.snippetStore().getData()); // a second store in the same trouble
    EXPECT_EQ(texts(run.history().read()), kStored) << "the stored history is shown";
    ASSERT_TRUE(run.prefs.writeProblem.read().has_value());
    EXPECT_EQ(run.prefs.writeProblem.read()->kind, WriteProblem::Kind::readOnlyFileSystem);
    EXPECT_EQ(run.prefs.writeProblem.read()->path, data);
    const StorageNotice notice = run.state.storageNotice().read();
    EXPECT_EQ(notice.kind, StorageNotice::Kind::notSaving);
    EXPECT_TRUE(notice.text.contains(QStringLiteral("read-only"))) << notice.text.toStdString();
    EXPECT_TRUE(notice.text.contains(data)) << notice.text.toStdString();
    EXPECT_TRUE(run.history().notSaved.read().isEmpty()) << "the stored records are saved";

    run.history().addTextItem(QStringLiteral("new"));
    EXPECT_EQ(texts(run.history().read()).first(), QStringLiteral("new"));
    EXPECT_EQ(run.history().notSaved.read(), QSet<QString> { QStringLiteral("new") });
    waitForWriteAttempt(run.history(), run.prefs);
    run.history().addTextItem(QStringLiteral("newer"));
    waitForWriteAttempt(run.history(), run.prefs);
    EXPECT_EQ(run.history().notSaved.read(), (QSet<QString> { QStringLiteral("new"), QStringLiteral("newer") }));
    EXPECT_EQ(run.toasts.shown.size(), 1) << run.toasts.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(filesIn(data), before) << "nothing on disk changes";
    EXPECT_EQ(storedTexts(file), kStored);

    ASSERT_TRUE(remount(data, false));
    ASSERT_TRUE(waitUntil(
        [&] { return run.history().notSaved.read().isEmpty() && !run.prefs.writeProblem.read(); }, kResumeWaitMs));
    EXPECT_EQ(run.state.storageNotice().read().kind, StorageNotice::Kind::none);
    run.prefs.waitForIdle();
    EXPECT_EQ(storedTexts(file), QStringList({ QStringLiteral("newer"), QStringLiteral("new") }) + kStored);
    EXPECT_EQ(run.toasts.shown.size(), 1);

    // The unreadable record was not dropped unkept: the next load keeps it.
    RunOn next(file);
    await(next.history().getData());
    next.prefs.waitForIdle();
    QStringList backups = next.prefs.keys().result().filter(HistoryStore::backupKey(QString()));
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(prefAs<QStringList>(next.prefs.value(backups.first()).result()).value.contains(broken));
}

TEST(StorageTrouble, ReadOnlyDataFolderIsShownAndNotWrittenUntilWritable)
{
    const ChildRun run = runInMountNamespace(QStringLiteral("StorageTroubleChild.ReadOnlyDataFolder"));
    if (!run.ran)
        GTEST_SKIP() << "no mount namespace with a small file system here: " << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// A disk that fills up during a write: the last committed history stays
// whole and readable, the list in memory is kept, the user is told once,
// and once there is room again everything is written.
TEST(StorageTroubleChild, FullDisk)
{
    if (!inChild())
        GTEST_SKIP() << "runs as a child in a mount namespace only";
    TempFolder folder;
    const QString data = folder.path(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    if (!mountSmall(data, "1m")) {
        std::puts(kCannotMount);
        GTEST_SKIP() << kCannotMount;
    }
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(data).constData(), MNT_DETACH); });
    const QString file = data + QStringLiteral("/prefs.sqlite");
    writeHistory(file);

    RunOn run(file);
    await(run.history().getData());
    ASSERT_EQ(texts(run.history().read()), kStored);
    // Fill the file system to its last byte.
    const QString fillerPath = data + QStringLiteral("/filler");
    {
        QFile filler(fillerPath);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        for (qsizetype chunk : { 64 * 1024, 4096, 512, 1 })
            while (filler.write(QByteArray(chunk, 'f')) == chunk) { }
    }

    const QString big = QStringLiteral("big ") + QString(64 * 1024, QLatin1Char('x'));
    run.history().addTextItem(big);
    waitForWriteAttempt(run.history(), run.prefs);
    ASSERT_TRUE(run.history().writeFailing());
    ASSERT_TRUE(run.prefs.writeProblem.read().has_value());
    EXPECT_EQ(run.prefs.writeProblem.read()->kind, WriteProblem::Kind::diskFull);
    EXPECT_TRUE(run.state.storageNotice().read().text.contains(QStringLiteral("full")));
    run.history().addTextItem(QStringLiteral("second"));
    waitForWriteAttempt(run.history(), run.prefs);
    const QStringList inMemory = QStringList { QStringLiteral("second"), big } + kStored;
    EXPECT_EQ(texts(run.history().read()), inMemory);
    EXPECT_EQ(run.history().notSaved.read(), (QSet<QString> { QStringLiteral("second"), big }));
    EXPECT_EQ(run.toasts.shown.size(), 1) << run.toasts.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(integrityOf(file), QStringLiteral("ok"));
    EXPECT_EQ(storedTexts(file), kStored) << "the last committed history, whole";

    ASSERT_TRUE(QFile::remove(fillerPath));
    ASSERT_TRUE(waitUntil(
        [&] { return run.history().notSaved.read().isEmpty() && !run.prefs.writeProblem.read(); }, kResumeWaitMs));
    run.prefs.waitForIdle();
    EXPECT_EQ(storedTexts(file), inMemory);
    EXPECT_EQ(run.toasts.shown.size(), 1);
}

TEST(StorageTrouble, FullDiskKeepsTheLastCommittedHistoryAndResumes)
{
    const ChildRun run = runInMountNamespace(QStringLiteral("StorageTroubleChild.FullDisk"));
    if (!run.ran)
        GTEST_SKIP() << "no mount namespace with a small file system here: " << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// The same without mounting anything: the child may not make files larger
// than a limit (a write past it fails as on a full disk), which is then
// lifted. Runs wherever the tests run.
TEST(StorageTroubleChild, WritePastTheFileSizeLimit)
{
    if (!inChild())
        GTEST_SKIP() << "runs as a child only";
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    writeHistory(file);
    ASSERT_LT(QFileInfo(file).size(), 48 * 1024);

    RunOn run(file);
    await(run.history().getData());
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit unlimited = limit;
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);

    const QString big = QStringLiteral("big ") + QString(96 * 1024, QLatin1Char('x'));
    run.history().addTextItem(big);
    waitForWriteAttempt(run.history(), run.prefs);
    ASSERT_TRUE(run.history().writeFailing());
    run.history().addTextItem(QStringLiteral("second"));
    waitForWriteAttempt(run.history(), run.prefs);
    const QStringList inMemory = QStringList { QStringLiteral("second"), big } + kStored;
    EXPECT_EQ(texts(run.history().read()), inMemory);
    EXPECT_EQ(run.history().notSaved.read(), (QSet<QString> { QStringLiteral("second"), big }));
    EXPECT_EQ(run.toasts.shown.size(), 1) << run.toasts.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(integrityOf(file), QStringLiteral("ok"));
    EXPECT_EQ(storedTexts(file), kStored) << "the last committed history, whole";

    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return run.history().notSaved.read().isEmpty() && !run.prefs.writeProblem.read(); }, kResumeWaitMs));
    run.prefs.waitForIdle();
    EXPECT_EQ(storedTexts(file), inMemory);
    EXPECT_EQ(run.toasts.shown.size(), 1);
}

TEST(StorageTrouble, AFailingWriteKeepsTheLastCommittedHistoryAndResumes)
{
    const ChildRun run = runChild(
        QCoreApplication::applicationFilePath(), {}, QStringLiteral("StorageTroubleChild.WritePastTheFileSizeLimit"));
    ASSERT_TRUE(run.ran) << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

// An unreadable file is moved aside, and the notice names where it went
// until the user closes it.
TEST_F(SetAsideStore, IsNamedInTheNoticeUntilClosed)
{
    RunOn &run = *this->run;
    EXPECT_TRUE(aside.startsWith(file + QStringLiteral(".unreadable-"))) << aside.toStdString();
    EXPECT_TRUE(QFile::exists(aside));
    const StorageNotice notice = run.state.storageNotice().read();
    EXPECT_EQ(notice.kind, StorageNotice::Kind::setAside);
    EXPECT_TRUE(notice.text.contains(aside)) << notice.text.toStdString();
    EXPECT_TRUE(notice.closable);
    EXPECT_FALSE(run.prefs.writeProblem.read().has_value());

    run.state.closeStorageNotice();
    EXPECT_EQ(run.state.storageNotice().read().kind, StorageNotice::Kind::none);
}

// A clear chosen while the stored history cannot be read yet (another
// program holds the file locked) is not undone when it can: the load that
// finally succeeds brings nothing that the clear took, the result is
// stored, and the file of the image entry cleared is deleted. A record
// copied after the clear stays. (Each read of the locked file waits for
// SQLite's busy time-out; the other choices are cases of the history
// store's own tests.)
TEST(StorageTrouble, AClearBeforeTheFirstLoadAppliesToWhatLoads)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    writeHistory(file);
    const QString image = folder.path(QStringLiteral("2024-01-01T10:00:00.000.png"));
    {
        QFile png(image);
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        PreferenceStore prefs(file);
        AppSettings settings;
        HistoryStore store(prefs, settings.maxUnpinned);
        await(store.getData());
        store.addImageFromPath(image);
    }
    ASSERT_EQ(storedTexts(file), QStringList { image } + kStored);

    SqliteWriteLock lock(file, QStringLiteral("UPDATE prefs SET type = type"));
    ASSERT_TRUE(lock.held());

    RunOn run(file);
    run.history().setWriteTiming({ .delay = std::chrono::milliseconds(10),
        .deadline = std::chrono::milliseconds(10),
        .retry = std::chrono::milliseconds(10) });
    ::testing::internal::CaptureStderr();
    await(run.history().getData());
    ASSERT_FALSE(run.history().loaded()) << "the locked file cannot be read";
    run.history().addTextItem(QStringLiteral("before the clear"));
    run.history().clearDataBasedOnUserSelection({ ItemsToDelete::text, ItemsToDelete::images, ItemsToDelete::pinned });
    run.history().addTextItem(QStringLiteral("after the clear"));
    EXPECT_EQ(texts(run.history().read()), QStringList { QStringLiteral("after the clear") });

    lock.release();
    ASSERT_TRUE(waitUntil([&] { return run.history().loaded(); }, 60000));
    waitForWriteAttempt(run.history(), run.prefs);
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(texts(run.history().read()), QStringList { QStringLiteral("after the clear") });
    EXPECT_EQ(storedTexts(file), QStringList { QStringLiteral("after the clear") });
    EXPECT_FALSE(QFile::exists(image));
}

// The files an unreadable store was moved to go with "Delete items…" and
// all three choices; the notice that named one goes with it.
TEST_F(SetAsideStore, ClearingEverythingDeletesItAndItsNotice)
{
    RunOn &run = *this->run;
    ASSERT_TRUE(QFile::exists(aside));
    run.history().addTextItem(QStringLiteral("new"));

    run.history().clearDataBasedOnUserSelection({ ItemsToDelete::text, ItemsToDelete::images, ItemsToDelete::pinned });
    waitForWriteAttempt(run.history(), run.prefs);
    EXPECT_FALSE(QFile::exists(aside));
    EXPECT_TRUE(waitUntil([&] { return run.prefs.setAsideTo.read().isEmpty(); }));
    EXPECT_EQ(run.state.storageNotice().read().kind, StorageNotice::Kind::none);
    EXPECT_TRUE(QFile::exists(file));
}
