/*
 * Checks the preference store on real files in a temporary folder: what comes back, in what order
 * requests take effect, and what happens to a file that is damaged, locked or being written when
 * its process is killed. Requests return futures; tests call result() where they need the outcome
 * and otherwise rely on requests being handled in order. A second store on the same file plays the
 * next start. The crash test runs this same executable as a child process and kills it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "core/preference_store.h"
#include "sqlite_write_lock.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// Blocks until the read is done. Requests run in order, so it sees the writes asked for earlier on
// the same store.
PrefValue readNow(PreferenceStore &store, const QString &key)
{
    return store.value(key).result();
}

QStringList numberedList(int count, const QString &tag)
{
    QStringList list;
    // Entries look like "7-0-xxx", with 200 x's at the end. The crash test gets the tag back by
    // cutting at the first hyphen, so a tag must not contain one. The padding brings 3000 entries
    // to more than 600,000 characters, which gives a kill time to land inside a write.
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1-%2-%3").arg(tag).arg(i).arg(QString(200, QLatin1Char('x'))));
    return list;
}

} // namespace

TEST(PreferenceStore, TypedValuesSurviveClosingAndOpeningAgain)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    const QList<std::pair<QString, PrefValue>> values {
        { QStringLiteral("bool.true"), true },
        { QStringLiteral("bool.false"), false },
        { QStringLiteral("int"), qint64(-5000) },
        { QStringLiteral("int.big"), qint64(1) << 40 },
        { QStringLiteral("real"), 310.25 },
        { QStringLiteral("string"), QStringLiteral("héllo \"quoted\" 😀") },
        { QStringLiteral("string.empty"), QString() },
        { QStringLiteral("list"), QStringList { QStringLiteral("a"), QString(), QStringLiteral("c\nd") } },
        { QStringLiteral("list.empty"), QStringList {} },
        { QStringLiteral("tavelosharedappkeyRandomGenreated2022#nicepreferences"),
            QStringList { QStringLiteral("{}") } },
    };
    {
        // The writes are not waited for, so the store has to finish them before its destructor
        // returns; the second store then has only the file to read from.
        PreferenceStore store(file);
        for (const auto &[key, value] : values)
            store.setValue(key, value);
    }
    PreferenceStore store(file);
    for (const auto &[key, value] : values) {
        const PrefValue back = readNow(store, key);
        // The index is the type held. Checking it on its own shows whether the type or the value
        // went wrong, such as an empty string coming back as missing.
        EXPECT_EQ(back.index(), value.index()) << key.toStdString();
        EXPECT_TRUE(back == value) << key.toStdString();
    }
    EXPECT_TRUE(std::holds_alternative<std::monostate>(readNow(store, QStringLiteral("absent"))));
}

TEST(PreferenceStore, ReadsTellMissingFromAnotherType)
{
    TempFolder folder;
    PreferenceStore store(folder.path(QStringLiteral("prefs.sqlite")));
    store.setInt(QStringLiteral("n"), 3);

    EXPECT_EQ(prefAs<qint64>(readNow(store, QStringLiteral("n"))).value, 3);
    EXPECT_TRUE(prefAs<qint64>(readNow(store, QStringLiteral("n"))).present());
    EXPECT_TRUE(prefAs<bool>(readNow(store, QStringLiteral("n"))).wrongType());
    EXPECT_TRUE(prefAs<QStringList>(readNow(store, QStringLiteral("n"))).wrongType());
    const auto missing = prefAs<qint64>(readNow(store, QStringLiteral("other")));
    EXPECT_FALSE(missing.present());
    EXPECT_FALSE(missing.wrongType());
}

TEST(PreferenceStore, WritesApplyInOrderAndRemoveDeletes)
{
    TempFolder folder;
    PreferenceStore store(folder.path(QStringLiteral("prefs.sqlite")));
    const QString key = QStringLiteral("k");
    // Asked for without waiting: each read sees every write asked for before it.
    store.setStringList(key, { QStringLiteral("a"), QStringLiteral("b") });
    QFuture<PrefValue> afterList = store.value(key);
    store.setBool(key, true); // another type replaces the list entirely
    QFuture<PrefValue> afterBool = store.value(key);
    store.remove(key);
    QFuture<PrefValue> afterRemove = store.value(key);

    EXPECT_TRUE(afterList.result() == PrefValue(QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(afterBool.result() == PrefValue(true));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(afterRemove.result()));
    EXPECT_TRUE(store.keys().result().isEmpty());
}

TEST(PreferenceStore, ListProducedOnTheWorkerIsStored)
{
    TempFolder folder;
    PreferenceStore store(folder.path(QStringLiteral("prefs.sqlite")));
    const QStringList big = numberedList(5000, QStringLiteral("v"));
    // The function runs on the store's worker, so it captures a copy of the list and does not
    // share the test's own.
    EXPECT_TRUE(store.setStringListFrom(QStringLiteral("big"), [big] { return big; }).result());
    EXPECT_TRUE(readNow(store, QStringLiteral("big")) == PrefValue(big));
}

TEST(PreferenceStore, UnreadableFileIsMovedAsideAndAFreshOneStarted)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    const QByteArray garbage(8192, 'G');
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    ::testing::internal::CaptureStderr();
    {
        PreferenceStore store(file);
        // The first read already works on the fresh file: the key is simply missing, and the write
        // after it succeeds.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(readNow(store, QStringLiteral("k"))));
        EXPECT_TRUE(store.setBool(QStringLiteral("k"), true).result());
    }
    const std::string err = ::testing::internal::GetCapturedStderr();

    const QStringList aside = QDir(folder.dir.path()).entryList({ QStringLiteral("prefs.sqlite.unreadable-*") });
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder.path(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
    EXPECT_NE(err.find(aside.first().toStdString()), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    PreferenceStore reopened(file);
    EXPECT_TRUE(readNow(reopened, QStringLiteral("k")) == PrefValue(true));
}

// A file another process holds locked is not unreadable: it stays where it
// is, nothing is started over it, and once it is free it opens.
TEST(PreferenceStore, ALockedFileIsNeverMovedAsideAndOpensOnceFree)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    {
        PreferenceStore store(file);
        ASSERT_TRUE(store.setBool(QStringLiteral("k"), true).result());
    }
    // The lock is taken with a change to k that is not kept: after release() the value read is
    // still true.
    SqliteWriteLock lock(file, QStringLiteral("UPDATE prefs SET value = 0 WHERE key = 'k'"));
    ASSERT_TRUE(lock.held());
    PreferenceStore store(file);
    ::testing::internal::CaptureStderr();
    // While the file is locked, a read looks just like a missing key; the write reports the
    // failure through its false result.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(readNow(store, QStringLiteral("k"))));
    EXPECT_FALSE(store.setBool(QStringLiteral("other"), true).result());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(QDir(folder.dir.path()).entryList({ QStringLiteral("*unreadable*") }).isEmpty()) << err;
    EXPECT_TRUE(QFile::exists(file));

    lock.release();
    // The same store object opens the file now; it need not be built again after the failed
    // attempts.
    EXPECT_TRUE(readNow(store, QStringLiteral("k")) == PrefValue(true));
    EXPECT_TRUE(store.setBool(QStringLiteral("other"), true).result());
}

// Run only as the child of the test below: writes ever-changing whole lists
// until it is killed.
TEST(PreferenceStoreCrash, ChildWriter)
{
    const QString file = qEnvironmentVariable("TAVELO_CRASH_CHILD_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    PreferenceStore store(file);
    for (int round = 1;; ++round) {
        // result() makes each round wait for its write, so "writing" is printed only once a whole
        // list is stored. The parent can therefore expect a list to be there whenever it kills.
        store.setStringList(QStringLiteral("list"), numberedList(3000, QString::number(round))).result();
        if (round == 1) {
            std::printf("writing\n");
            // Output to a pipe is buffered, and the endless loop would otherwise leave the word
            // unsent.
            std::fflush(stdout);
        }
    }
}

TEST(PreferenceStoreCrash, KilledWriterLeavesAWholeList)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    // The attempts share one file, so the second and third child start from what a killed writer
    // left.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVELO_CRASH_CHILD_FILE"), file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=PreferenceStoreCrash.ChildWriter") });
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(waitUntil(
            [&] {
                child.waitForReadyRead(50);
                return child.readAllStandardOutput().contains("writing") || child.canReadLine();
            },
            30000));
        // The waits are 50, 87 and 124 ms, so that the kills fall at different points of the
        // writing.
        QTest::qWait(50 + attempt * 37);
        child.kill(); // SIGKILL: no chance to finish a write
        child.waitForFinished();

        PreferenceStore store(file);
        const auto list = prefAs<QStringList>(readNow(store, QStringLiteral("list")));
        ASSERT_TRUE(list.present());
        ASSERT_EQ(list.value.size(), 3000);
        // Entries of one write share the round number before the first hyphen. If the first is
        // "7-0-xxx", an entry starting with "6-" would reveal part of an older list, even with the
        // count still at 3000.
        const QString round = list.value.first().section(QLatin1Char('-'), 0, 0);
        for (const QString &entry : list.value)
            ASSERT_EQ(entry.section(QLatin1Char('-'), 0, 0), round) << "a list mixed from two writes";
    }
}
