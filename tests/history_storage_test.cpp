#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

#include "capture/orphaned_images.h"
#include "history/history_file.h"
#include "history/history_store.h"
#include "record_lists.h"
#include "settings/app_settings.h"
#include "settings/preference_keys.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// Looks into the preference file with a connection of its own.
class RawFile {
public:
    explicit RawFile(const QString &path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawFile()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    QVariantList column(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
        QVariantList out;
        while (q.next())
            out.append(q.value(0));
        return out;
    }

    bool exec(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.prepare(sql);
        for (const QVariant &v : binds)
            q.addBindValue(v);
        return q.exec();
    }

private:
    QString m_name;
};

// A history store on a real SQLite file, closed and opened again at will.
class HistoryStorageTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open() { prefs = std::make_unique<PreferenceStore>(file); }
    void close()
    {
        ownedStore.reset();
        prefs.reset();
    }

    HistoryStore &store()
    {
        if (!ownedStore)
            ownedStore = std::make_unique<HistoryStore>(*prefs, settings.maxUnpinned);
        return *ownedStore;
    }

    void writeNow()
    {
        ASSERT_TRUE(waitUntil([&] { return !store().hasPendingWrite(); }));
        prefs->waitForIdle();
    }

    QStringList stored()
    {
        prefs->waitForIdle();
        return prefAs<QStringList>(prefs->value(prefkeys::kHistory).result()).value;
    }

    QStringList keysStartingWith(const QString &prefix) { return prefs->keys().result().filter(prefix); }

    TempFolder folder;
    QString file = folder.path(QStringLiteral("prefs.sqlite"));
    std::unique_ptr<PreferenceStore> prefs;
    AppSettings settings;
    std::unique_ptr<HistoryStore> ownedStore;
};

} // namespace

// A file as earlier versions left it (one row per position, written by the
// positional list writer) is moved to one row per record, byte for byte, in
// the stored order, when the history is first loaded.
TEST_F(HistoryStorageTest, TodaysLayoutMovesToRecordRowsByteForByteAtTheFirstLoad)
{
    ClipboardItems items;
    for (int i = 0; i < 1500; ++i)
        items.append(ClipboardItem(QStringLiteral("نص %1 😀 \"q\" \\ \n").arg(i),
            QStringLiteral("2024-03-05T14:07:09.%1").arg(1500 - i, 3, 10, QLatin1Char('0')),
            i % 7 == 0 ? ClipboardItem::kTypeImage : ClipboardItem::kTypeText, i % 5 == 0));
    const QStringList json = jsonOf(items);
    prefs->setStringList(prefkeys::kHistory, json).waitForFinished();
    {
        RawFile raw(file);
        ASSERT_EQ(raw.column(QStringLiteral("SELECT count(*) FROM pref_list_items")).value(0).toInt(), 1500);
    }

    await(store().getData());
    EXPECT_EQ(store().read(), items);
    EXPECT_EQ(store().writesStarted(), 0);
    close();

    RawFile raw(file);
    EXPECT_EQ(raw.column(QStringLiteral("SELECT count(*) FROM pref_list_items")).value(0).toInt(), 0)
        << "the old rows go once the new ones are committed";
    const QVariantList rows
        = raw.column(QStringLiteral("SELECT CAST(value AS BLOB) FROM list_records WHERE key = ? ORDER BY ord"),
            { prefkeys::kHistory });
    ASSERT_EQ(rows.size(), json.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        ASSERT_EQ(rows.at(i).toByteArray(), json.at(i).toUtf8()) << i;
    EXPECT_EQ(raw.column(QStringLiteral("SELECT typeof(value) FROM list_records LIMIT 1")).value(0).toString(),
        QStringLiteral("text"));

    open();
    await(store().getData());
    EXPECT_EQ(store().read(), items);
}

// A capture inserts its record and deletes the evicted one; an update
// rewrites its record alone. A row changed behind the store's back shows
// whether a write touched it.
TEST_F(HistoryStorageTest, AWriteTouchesOnlyTheRecordsThatChanged)
{
    ClipboardItems items;
    for (int i = 0; i < 600; ++i)
        items.append(text(QStringLiteral("t%1").arg(i)));
    prefs->setStringList(prefkeys::kHistory, jsonOf(items));
    settings.maxUnpinned.write(600);
    await(store().getData());

    const QString marked = QStringLiteral("t300");
    const QByteArray marker = ClipboardItem(marked, QStringLiteral("marker")).toJsonUtf8();
    const auto markRow = [&] {
        RawFile raw(file);
        ASSERT_TRUE(raw.exec(QStringLiteral("UPDATE list_records SET value = CAST(? AS TEXT) WHERE key = ? AND "
                                            "CAST(value AS BLOB) = ?"),
            { marker, prefkeys::kHistory, text(marked).toJsonUtf8() }));
        ASSERT_TRUE(
            raw.column(QStringLiteral("SELECT count(*) FROM list_records WHERE CAST(value AS BLOB) = ?"), { marker })
                .value(0)
                .toInt()
            == 1);
    };
    markRow();

    store().addTextItem(QStringLiteral("new"));
    writeNow();
    QStringList expected = texts(store().read());
    QStringList now = stored();
    ASSERT_EQ(now.size(), 600);
    EXPECT_EQ(ClipboardItem::fromJsonString(now.first())->text(), QStringLiteral("new"));
    EXPECT_EQ(ClipboardItem::fromJsonString(now.last())->text(), QStringLiteral("t598")) << "t599 was evicted";
    EXPECT_EQ(now.at(301), QString::fromUtf8(marker)) << "a capture rewrote a record it did not change";

    store().pinSingleItem(QStringLiteral("t10"));
    store().toggleTag(QStringLiteral("t11"), QStringLiteral("tag"));
    store().removeSingleItem(QStringLiteral("t12"));
    writeNow();
    now = stored();
    EXPECT_EQ(now.at(301 - 1), QString::fromUtf8(marker)) << "an update rewrote a record it did not change";
    EXPECT_TRUE(ClipboardItem::fromJsonString(now.at(11))->pinned());
    EXPECT_EQ(ClipboardItem::fromJsonString(now.at(12))->tags(), QStringList { QStringLiteral("tag") });
    EXPECT_EQ(ClipboardItem::fromJsonString(now.at(13))->text(), QStringLiteral("t13"));

    // The store's rows and its memory agree, record for record, after a restart.
    const ClipboardItems before = store().read();
    close();
    open();
    await(store().getData());
    ASSERT_EQ(store().read().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i).text() != marked) {
            ASSERT_EQ(store().read().at(i), before.at(i)) << i;
        }
    }
}

// Clearing deletes; clearing everything leaves an empty stored list that
// new captures go in front of.
TEST_F(HistoryStorageTest, ClearsDeleteAndLaterCapturesStillOrder)
{
    prefs->setStringList(prefkeys::kHistory,
        jsonOf({ text(QStringLiteral("a")), text(QStringLiteral("p"), true), text(QStringLiteral("b")) }));
    await(store().getData());
    store().clearUnpinnedData();
    writeNow();
    EXPECT_EQ(stored(), jsonOf({ text(QStringLiteral("p"), true) }));
    store().clearAllData();
    writeNow();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(prefAs<QStringList>(prefs->value(prefkeys::kHistory).result()).present());
    store().addTextItem(QStringLiteral("1"));
    store().addTextItem(QStringLiteral("2"));
    writeNow();
    store().addTextItem(QStringLiteral("3"));
    writeNow();
    QStringList order;
    for (const QString &json : stored())
        order.append(ClipboardItem::fromJsonString(json)->text());
    EXPECT_EQ(order, (QStringList { QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1") }));
}

// A copy every 300 ms restarts the 400 ms delay each time; the first change
// still reaches the disk within a second.
TEST_F(HistoryStorageTest, AStreamOfChangesIsWrittenWithinASecondOfTheFirst)
{
    await(store().getData());
    QElapsedTimer clock;
    clock.start();
    store().addTextItem(QStringLiteral("first"));
    std::optional<qint64> writtenAt;
    int next = 0;
    while (clock.elapsed() < 2500) {
        if (clock.elapsed() >= 300 * (next + 1))
            store().addTextItem(QStringLiteral("copy %1").arg(++next));
        if (!writtenAt && store().writesStarted() > 0)
            writtenAt = clock.elapsed();
        QTest::qWait(5);
    }
    ASSERT_TRUE(writtenAt.has_value()) << "nothing written during the stream";
    EXPECT_LE(*writtenAt, PersistedItemList::kWriteDeadlineMs + 100);
    bool firstStored = false;
    for (const QString &json : stored())
        firstStored |= ClipboardItem::fromJsonString(json)->text() == QStringLiteral("first");
    EXPECT_TRUE(firstStored);
}

// A text stored twice is a duplicate, not an unreadable record: the first
// is kept, silently, and no backup is made.
TEST_F(HistoryStorageTest, DuplicatesOnLoadKeepTheFirstSilently)
{
    const ClipboardItem firstA(QStringLiteral("a"), QStringLiteral("2024-01-01T00:00:02.000"));
    const ClipboardItem secondA(QStringLiteral("a"), QStringLiteral("2024-01-01T00:00:01.000"));
    prefs->setStringList(prefkeys::kHistory, jsonOf({ firstA, text(QStringLiteral("b")), secondA }));
    ::testing::internal::CaptureStderr();
    await(store().getData());
    prefs->waitForIdle();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store().read(), (ClipboardItems { firstA, text(QStringLiteral("b")) }));
    EXPECT_TRUE(keysStartingWith(prefkeys::kHistory + QStringLiteral(".unreadable.")).isEmpty());
    EXPECT_EQ(err, "");
    EXPECT_EQ(stored(), jsonOf(store().read()));
}

// Each load that finds unreadable records keeps the list as found; only
// the newest three such copies stay.
TEST_F(HistoryStorageTest, BackupsOfUnreadableListsArePrunedToTheNewestThree)
{
    for (const char *stamp :
        { "2020-01-01T00:00:00.000", "2021-01-01T00:00:00.000", "2022-01-01T00:00:00.000", "2023-01-01T00:00:00.000" })
        prefs->setStringList(HistoryStore::backupKey(QLatin1String(stamp)), { QStringLiteral("old") });
    const QStringList found { text(QStringLiteral("ok")).toJsonString(), QStringLiteral("{broken") };
    prefs->setStringList(prefkeys::kHistory, found);
    ::testing::internal::CaptureStderr();
    await(store().getData());
    prefs->waitForIdle();
    ::testing::internal::GetCapturedStderr();

    QStringList backups = keysStartingWith(prefkeys::kHistory + QStringLiteral(".unreadable."));
    backups.sort();
    ASSERT_EQ(backups.size(), PersistedItemList::kBackupsKept);
    EXPECT_EQ(backups.at(0), HistoryStore::backupKey(QStringLiteral("2022-01-01T00:00:00.000")));
    EXPECT_EQ(backups.at(1), HistoryStore::backupKey(QStringLiteral("2023-01-01T00:00:00.000")));
    EXPECT_EQ(prefAs<QStringList>(prefs->value(backups.at(2)).result()).value, found);
    EXPECT_EQ(texts(store().read()), QStringList { QStringLiteral("ok") });
}

// Run only as the child of the test below: captures batches of numbered
// texts through the history store, its writes debounced as in the program,
// until it is killed.
TEST(HistoryStorageCrash, ChildCapturer)
{
    const QString file = qEnvironmentVariable("TAVELO_CRASH_CHILD_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    PreferenceStore prefs(file);
    AppSettings settings;
    settings.maxUnpinned.write(500);
    HistoryStore store(prefs, settings.maxUnpinned);
    await(store.getData());
    int n = 0;
    for (const QString &t : texts(store.read()))
        n = std::max(n, t.left(8).toInt());
    for (int batch = 0;; ++batch) {
        for (int i = 0; i < 37; ++i)
            store.addTextItem(
                QString::number(++n).rightJustified(8, QLatin1Char('0')) + QString(200, QLatin1Char('x')));
        if (batch % 3 == 0)
            store.pinSingleItem(store.read().at(5).text());
        if (batch == 1) {
            std::printf("capturing\n");
            std::fflush(stdout);
        }
        QTest::qWait(20 + batch % 5 * 60);
    }
}

// kill -9 at any moment leaves a whole, readable history: every record
// parses, the numbers fall from the newest down (the order is kept), no
// text is there twice, and each run's newest capture is newer than the last.
TEST(HistoryStorageCrash, KilledCapturerLeavesAWholeHistory)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("prefs.sqlite"));
    int lastNewest = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVELO_CRASH_CHILD_FILE"), file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=HistoryStorageCrash.ChildCapturer") });
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(waitUntil(
            [&] {
                child.waitForReadyRead(50);
                return child.readAllStandardOutput().contains("capturing");
            },
            30000));
        QTest::qWait(1200 + attempt * 450); // past the first write's deadline
        child.kill(); // SIGKILL: no chance to finish a write
        child.waitForFinished();

        PreferenceStore prefs(file);
        const auto list = prefAs<QStringList>(prefs.value(prefkeys::kHistory).result());
        ASSERT_TRUE(list.present());
        ASSERT_FALSE(list.value.isEmpty());
        QList<int> unpinned;
        QSet<QString> seen;
        for (const QString &json : list.value) {
            const std::optional<ClipboardItem> item = ClipboardItem::fromJsonString(json);
            ASSERT_TRUE(item.has_value()) << json.toStdString();
            ASSERT_FALSE(seen.contains(item->text()));
            seen.insert(item->text());
            if (!item->pinned())
                unpinned.append(item->text().left(8).toInt());
        }
        ASSERT_GT(unpinned.first(), lastNewest) << "the newest record went back in time";
        lastNewest = unpinned.first();
        for (qsizetype i = 1; i < unpinned.size(); ++i)
            ASSERT_LT(unpinned.at(i), unpinned.at(i - 1)) << "out of order at " << i;
        EXPECT_LE(unpinned.size(), 500);
    }
}

// Image files that no record names get an image record back, timed by their
// file name; other files and images with a record are left alone.
TEST_F(HistoryStorageTest, OrphanedImageFilesGetTheirRecordBack)
{
    const QString images = folder.path(QStringLiteral("images"));
    QDir().mkpath(images);
    const auto touch = [&](const QString &name) {
        QFile f(images + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
        return QFileInfo(f).absoluteFilePath();
    };
    const QString known = touch(QStringLiteral("2024-01-01T10:00:00.000.png"));
    const QString older = touch(QStringLiteral("2024-01-02T10:00:00.000.png"));
    const QString newer = touch(QStringLiteral("2024-01-03T10:00:00.000123.png"));
    touch(QStringLiteral("holiday.png"));
    touch(QStringLiteral("2024-01-04T10:00:00.000.png.part"));
    prefs->setStringList(prefkeys::kHistory,
        jsonOf({ ClipboardItem(known, QStringLiteral("2024-01-01T10:00:00.000"), ClipboardItem::kTypeImage) }));
    await(store().getData());

    EXPECT_EQ(await(restoreOrphanedImages(store(), images)), (QStringList { older, newer }));
    ASSERT_EQ(texts(store().read()), (QStringList { newer, older, known }));
    EXPECT_EQ(store().read().first().createdAt(), QStringLiteral("2024-01-03T10:00:00.000123"));
    EXPECT_TRUE(store().read().first().isImage());
    EXPECT_FALSE(store().read().first().ocrDone());
    EXPECT_TRUE(await(restoreOrphanedImages(store(), images)).isEmpty()) << "a second look finds none";
    writeNow();
    EXPECT_EQ(stored().size(), 3);
}

// ---- Removed images stay removed, whenever the process ends ----------------

namespace {

const QString kImageStamp = QStringLiteral("2024-01-01T10:00:00.000");

QString touchFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("png");
    return QFileInfo(f).absoluteFilePath();
}

} // namespace

// Run only as the child of the test below: removes the image record named in
// TAVELO_CRASH_CHILD_IMAGE from the history and says "removed" at the moment
// TAVELO_CRASH_CHILD_MOMENT names, then waits to be killed.
TEST(RemovedImageCrash, ChildRemover)
{
    const QString file = qEnvironmentVariable("TAVELO_CRASH_CHILD_FILE");
    if (file.isEmpty())
        GTEST_SKIP() << "runs as a child process only";
    const QString image = qEnvironmentVariable("TAVELO_CRASH_CHILD_IMAGE");
    const QString moment = qEnvironmentVariable("TAVELO_CRASH_CHILD_MOMENT");
    PreferenceStore prefs(file);
    AppSettings settings;
    HistoryStore store(prefs, settings.maxUnpinned);
    const bool beforeTheWrite = moment == QLatin1String("before");
    if (beforeTheWrite) // a write that is never due
        store.setWriteTiming({ .delay = std::chrono::hours(1), .deadline = std::chrono::hours(1) });
    await(store.getData());
    ASSERT_EQ(texts(store.read()), QStringList { image });
    store.removeSingleItem(image);
    if (!beforeTheWrite) {
        // Written; the file deleted, or its deletion failed and it stays listed.
        ASSERT_TRUE(waitUntil([&] { return !store.hasPendingWrite(); }));
        prefs.waitForIdle();
    }
    std::printf("removed\n");
    std::fflush(stdout);
    QTest::qWait(std::numeric_limits<int>::max());
}

// An image entry removed, and the process killed (SIGKILL) at a moment of
// the removal: the next start shows the entry with its file, or neither,
// never a card without its file nor the file back as a new entry. A file
// whose deletion did not happen after its removal was stored (here: it
// could not be deleted, as a kill right after the commit leaves it) is
// deleted at the next start, before image files without a record are given
// one, and is not among them.
TEST(RemovedImageCrash, AKillAtAnyMomentLeavesTheRecordAndItsFileTogether)
{
    const struct {
        const char *moment;
        bool fileInTheWay; // the image's deletion fails in the child
        bool entryBack; // the next start shows it (with its file)
    } cases[] = {
        { "before", false, true }, // before the write: the removal is not stored
        { "between", true, false }, // stored; the file not deleted
        { "after", false, false }, // stored, the file deleted
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment);
        TempFolder folder;
        const QString file = folder.path(QStringLiteral("prefs.sqlite"));
        const QString images = folder.path(QStringLiteral("images"));
        ASSERT_TRUE(QDir().mkpath(images));
        const QString image = images + QLatin1Char('/') + kImageStamp + QStringLiteral(".png");
        {
            PreferenceStore prefs(file);
            prefs.setStringList(
                prefkeys::kHistory, jsonOf({ ClipboardItem(image, kImageStamp, ClipboardItem::kTypeImage) }));
        }
        // A directory cannot be deleted as a file: the deletion fails.
        if (c.fileInTheWay)
            ASSERT_TRUE(QDir().mkpath(image + QStringLiteral("/in-the-way")));
        else
            touchFile(image);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVELO_CRASH_CHILD_FILE"), file);
        env.insert(QStringLiteral("TAVELO_CRASH_CHILD_IMAGE"), image);
        env.insert(QStringLiteral("TAVELO_CRASH_CHILD_MOMENT"), QLatin1String(c.moment));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--gtest_filter=RemovedImageCrash.ChildRemover") });
        ASSERT_TRUE(child.waitForStarted());
        QByteArray said;
        ASSERT_TRUE(waitUntil(
            [&] {
                child.waitForReadyRead(50);
                said += child.readAllStandardOutput();
                return said.contains("removed") || child.state() == QProcess::NotRunning;
            },
            30000));
        ASSERT_TRUE(said.contains("removed")) << said.toStdString();
        child.kill(); // SIGKILL: nothing more is written or deleted
        child.waitForFinished();

        if (c.fileInTheWay) { // the image as the kill left it: still there
            ASSERT_TRUE(QDir(image).removeRecursively());
            touchFile(image);
        }
        const QString untouched = touchFile(images + QStringLiteral("/2024-01-02T10:00:00.000.png"));

        // The next start: load, then the restore of files without a record.
        PreferenceStore prefs(file);
        AppSettings settings;
        HistoryStore store(prefs, settings.maxUnpinned);
        await(store.getData());
        const QStringList restored = await(restoreOrphanedImages(store, images));
        EXPECT_EQ(restored, QStringList { untouched }) << "only a file never part of a removal";
        EXPECT_EQ(texts(store.read()).contains(image), c.entryBack);
        EXPECT_EQ(QFile::exists(image), c.entryBack);
        EXPECT_TRUE(await(restoreOrphanedImages(store, images)).isEmpty());
    }
}

// A deletion that fails is told to the log and stays listed: the next start
// tries again, and until it succeeds the file is not taken for one without
// a record.
TEST_F(HistoryStorageTest, AFailedFileDeletionIsLoggedAndTriedAtTheNextStart)
{
    const QString images = folder.path(QStringLiteral("images"));
    const QString image = images + QLatin1Char('/') + kImageStamp + QStringLiteral(".png");
    ASSERT_TRUE(QDir().mkpath(image + QStringLiteral("/in-the-way")));
    prefs->setStringList(prefkeys::kHistory, jsonOf({ ClipboardItem(image, kImageStamp, ClipboardItem::kTypeImage) }));
    await(store().getData());
    ::testing::internal::CaptureStderr();
    store().removeMany({ image });
    writeNow();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(image.toStdString()), std::string::npos) << err;
    EXPECT_TRUE(stored().isEmpty());
    {
        RawFile raw(file);
        EXPECT_EQ(raw.column(QStringLiteral("SELECT path FROM files_to_delete")), QVariantList { image });
    }

    close(); // a new start, the file still in the way
    open();
    await(store().getData());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store().finishFileDeletions().result(), QStringList { image });
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(image.toStdString()), std::string::npos) << err;

    close(); // and once it can go, it goes
    ASSERT_TRUE(QDir(image).removeRecursively());
    touchFile(image);
    open();
    await(store().getData());
    EXPECT_TRUE(await(restoreOrphanedImages(store(), images)).isEmpty());
    EXPECT_FALSE(QFile::exists(image));
    RawFile raw(file);
    EXPECT_TRUE(raw.column(QStringLiteral("SELECT path FROM files_to_delete")).isEmpty());
}

// "Delete items…" with all three choices empties what the history keeps
// besides its records: the backups of unreadable stored lists and the files
// an unreadable store was moved to. Any other choice leaves them.
TEST_F(HistoryStorageTest, ClearingEverythingAlsoDropsBackupsAndSetAsideStores)
{
    prefs->setStringList(HistoryStore::backupKey(QStringLiteral("2024-01-01T00:00:00.000")), { QStringLiteral("{x") });
    prefs->setStringList(prefkeys::kSnippets, jsonOf({ text(QStringLiteral("snippet")) }));
    const QString aside = touchFile(file + QStringLiteral(".unreadable-20240101-000000"));
    const QString asideWal = touchFile(aside + QStringLiteral("-wal"));
    const QString image = touchFile(folder.path(kImageStamp + QStringLiteral(".png")));
    prefs->setStringList(prefkeys::kHistory,
        jsonOf({ text(QStringLiteral("a")), text(QStringLiteral("p"), true),
            ClipboardItem(image, kImageStamp, ClipboardItem::kTypeImage) }));
    await(store().getData());
    const auto backups = [&] { return keysStartingWith(HistoryStore::backupKey(QString())); };

    using I = ItemsToDelete;
    store().clearDataBasedOnUserSelection({ I::text, I::images });
    writeNow();
    EXPECT_EQ(backups().size(), 1);
    EXPECT_TRUE(QFile::exists(aside));
    EXPECT_FALSE(QFile::exists(image));

    store().clearDataBasedOnUserSelection({ I::text, I::images, I::pinned });
    writeNow();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(QFile::exists(aside));
    EXPECT_FALSE(QFile::exists(asideWal));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(prefAs<QStringList>(prefs->value(prefkeys::kSnippets).result()).value.size(), 1) << "snippets stay";
}

// A reader outside the program gets the stored history, in either layout,
// and leaves the file exactly as it was.
TEST_F(HistoryStorageTest, HistoryFileIsReadWithoutChangingIt)
{
    const ClipboardItems items { text(QStringLiteral("b"), true), text(QStringLiteral("a")) };
    prefs->setStringList(prefkeys::kHistory, jsonOf(items) + QStringList { QStringLiteral("{broken") });
    close();
    const auto bytes = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray before = bytes();
    EXPECT_EQ(readHistoryFile(file), std::optional<ClipboardItems>(items)) << "the earlier layout";
    EXPECT_EQ(bytes(), before);

    open();
    ::testing::internal::CaptureStderr();
    await(store().getData());
    ::testing::internal::GetCapturedStderr();
    store().addTextItem(QStringLiteral("c"));
    close();
    const QByteArray written = bytes();
    const std::optional<ClipboardItems> now = readHistoryFile(file);
    ASSERT_TRUE(now.has_value()) << "the record layout";
    EXPECT_EQ(texts(*now), (QStringList { QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_EQ(bytes(), written);
    // Only the newest records, when that is all a reader needs.
    EXPECT_EQ(texts(readHistoryFile(file, 2).value_or(ClipboardItems {})),
        (QStringList { QStringLiteral("c"), QStringLiteral("b") }));
    const std::optional<ClipboardItems> none = readHistoryFile(file, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_FALSE(readHistoryFile(folder.path(QStringLiteral("missing.sqlite"))).has_value());
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("missing.sqlite"))));
}

// Whatever deletes an entry, nothing of it stays readable in the data
// folder once the write is done: not in the store file, its write-ahead
// log or a backup, and an image's file is gone with its recognised text.
TEST_F(HistoryStorageTest, DeletedEntriesLeaveNothingReadableInTheDataFolder)
{
    using I = ItemsToDelete;
    const struct {
        const char *path;
        std::function<void(HistoryStore &, const QStringList &canaries, const QStringList &images)> remove;
    } cases[] = {
        { "one at a time",
            [](HistoryStore &s, const QStringList &canaries, const QStringList &images) {
                for (const QString &text : canaries + images)
                    s.removeSingleItem(text);
            } },
        { "a selection",
            [](HistoryStore &s, const QStringList &canaries, const QStringList &images) {
                s.removeMany(
                    QSet<QString>(canaries.cbegin(), canaries.cend()) + QSet<QString>(images.cbegin(), images.cend()));
            } },
        { "clear unpinned",
            [](HistoryStore &s, const QStringList &, const QStringList &) {
                s.clearDataBasedOnUserSelection({ I::text, I::images });
            } },
        { "delete everything",
            [](HistoryStore &s, const QStringList &, const QStringList &) {
                s.clearDataBasedOnUserSelection({ I::text, I::images, I::pinned });
            } },
        { "the cap",
            [this](HistoryStore &s, const QStringList &, const QStringList &) {
                settings.maxUnpinned.write(3);
                for (int i = 0; i < 3; ++i)
                    s.addTextItem(QStringLiteral("later %1").arg(i));
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        close();
        ASSERT_TRUE(QDir(folder.dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder.dir.path()));
        open();
        settings.maxUnpinned.write(5000);
        await(store().getData());
        store().addTextItem(QStringLiteral("kept, pinned"));
        store().pinSingleItem(QStringLiteral("kept, pinned"));
        QStringList canaries;
        for (int i = 0; i < 100; ++i)
            canaries.append(QStringLiteral("canary %1 %2").arg(i).arg(QUuid::createUuid().toString()));
        QStringList images;
        QStringList recognised;
        for (int i = 0; i < 20; ++i) {
            const QString stamp = QStringLiteral("2024-01-01T10:00:%1.000").arg(i, 2, 10, QLatin1Char('0'));
            images.append(touchFile(folder.path(stamp + QStringLiteral(".png"))));
            recognised.append(QStringLiteral("recognised canary %1").arg(QUuid::createUuid().toString()));
        }
        for (int i = 0; i < 20; ++i) {
            store().addImageFromPath(images[i]);
            store().setOcrResult(images[i], recognised[i]);
        }
        for (const QString &text : canaries)
            store().addTextItem(text);
        writeNow();
        ASSERT_TRUE(stored().join(QLatin1Char('\n')).contains(canaries.last()));

        c.remove(store(), canaries, images);
        writeNow();

        QStringList found;
        QDirIterator files(folder.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile f(files.next());
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            for (const QString &canary : canaries + recognised)
                if (bytes.contains(canary.toUtf8()))
                    found.append(QFileInfo(f).fileName() + QStringLiteral(": ") + canary);
        }
        EXPECT_TRUE(found.isEmpty()) << found.size() << " readable, first " << found.value(0).toStdString();
        for (const QString &image : images)
            EXPECT_FALSE(QFile::exists(image)) << image.toStdString();
    }
}
