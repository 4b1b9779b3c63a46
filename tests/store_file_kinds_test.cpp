#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

#include "capture/app_state.h"
#include "capture/orphaned_images.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "fake_system_clipboard.h"
#include "history/history_file.h"
#include "history/history_store.h"
#include "instance/instance_commands.h"
#include "instance/instance_protocol.h"
#include "record_lists.h"
#include "settings/app_settings.h"
#include "settings/preference_keys.h"
#include "sqlite_write_lock.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

// Whatever is found where the preference file belongs: ours (of this or an
// earlier version, or damaged), someone else's, or no file at all. What is
// not ours or damaged is moved aside untouched and a new store started, with
// what could still be read from a damaged one; image files come back either
// way. A file that is only locked is left alone, and the command line hears
// why the history is not there.

namespace {

// Runs SQL on the file through a connection of its own (making the file).
void runSql(const QString &file, const QStringList &statements)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

constexpr int kEntries = 200;

QString entry(int i)
{
    return QStringLiteral("entry %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(120, QLatin1Char('x'));
}

// A history of kEntries texts written by the store itself, in a few writes
// as a day of copying would, then closed.
void writeOurHistory(const QString &file)
{
    PreferenceStore prefs(file);
    AppSettings settings;
    HistoryStore store(prefs, settings.maxUnpinned);
    await(store.getData());
    for (int i = 0; i < kEntries; ++i) {
        store.addTextItem(entry(i));
        if (i % 50 == 49) {
            ASSERT_TRUE(waitUntil([&] { return !store.hasPendingWrite(); }));
            prefs.waitForIdle();
        }
    }
}

// The same history as earlier versions kept it: one row per position.
void writeOurHistoryInTheFirstLayout(const QString &file)
{
    ClipboardItems items;
    for (int i = kEntries - 1; i >= 0; --i)
        items.append(text(entry(i)));
    PreferenceStore prefs(file);
    ASSERT_TRUE(prefs.setStringList(prefkeys::kHistory, jsonOf(items)).result());
}

void writeTwoEntries(const QString &file)
{
    PreferenceStore prefs(file);
    AppSettings settings;
    HistoryStore store(prefs, settings.maxUnpinned);
    await(store.getData());
    store.addTextItem(QStringLiteral("a"));
    store.addTextItem(QStringLiteral("b"));
}

// Garbage over two pages in the middle of the file.
void damagePages(const QString &file)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    ASSERT_GT(pages, 8);
    f.seek(pages / 2 * 4096);
    f.write(QByteArray(2 * 4096, char(0xAB)));
}

// A text list whose entries are all among ours, newest first, without
// repeats: what a salvage may give back.
bool isPartOfOurHistory(const QStringList &texts)
{
    int previous = kEntries;
    for (const QString &text : texts) {
        const int i = text.mid(6, 3).toInt();
        if (text != entry(i) || i >= previous)
            return false;
        previous = i;
    }
    return true;
}

struct FileKind {
    const char *name;
    std::function<void(const QString &file)> make;
    enum class Outcome { opened, setAside, salvaged } outcome;
    QStringList history; // opened, setAside: the stored texts it must give
    int atLeast = 0; // salvaged: how many of the kEntries texts at least come back
};

} // namespace

TEST(StoreFileKinds, EachKindOfFileIsOpenedOrSetAsideUntouchedAndImagesComeBack)
{
    using Outcome = FileKind::Outcome;
    const QStringList ba { QStringLiteral("b"), QStringLiteral("a") };
    const QList<FileKind> kinds {
        { "no file", [](const QString &) {}, Outcome::opened, {} },
        { "an empty file", [](const QString &file) { writeBytes(file, {}); }, Outcome::opened, {} },
        { "ours", writeTwoEntries, Outcome::opened, ba },
        { "ours, of the first layout",
            [](const QString &file) {
                runSql(file,
                    { QStringLiteral(
                          "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"),
                        QStringLiteral("CREATE TABLE pref_list_items (key TEXT NOT NULL, pos INTEGER NOT NULL,"
                                       " value TEXT NOT NULL, PRIMARY KEY (key, pos)) WITHOUT ROWID"),
                        QStringLiteral("INSERT INTO prefs VALUES ('%1', 5, 2)").arg(prefkeys::kHistory),
                        QStringLiteral("INSERT INTO pref_list_items VALUES ('%1', 0, '%2')")
                            .arg(prefkeys::kHistory, text(QStringLiteral("b")).toJsonString()),
                        QStringLiteral("INSERT INTO pref_list_items VALUES ('%1', 1, '%2')")
                            .arg(prefkeys::kHistory, text(QStringLiteral("a")).toJsonString()) });
            },
            Outcome::opened, ba },
        { "ours, with a table of a later version",
            [](const QString &file) {
                writeTwoEntries(file);
                runSql(file, { QStringLiteral("CREATE TABLE later_table (path TEXT NOT NULL)") });
            },
            Outcome::opened, ba },
        { "our table names with other columns",
            [](const QString &file) {
                runSql(file,
                    { QStringLiteral("CREATE TABLE prefs (id INTEGER PRIMARY KEY, name TEXT, data BLOB)"),
                        QStringLiteral("INSERT INTO prefs VALUES (1, 'tavelo.maxUnpinned', x'00ff')"),
                        QStringLiteral("CREATE TABLE list_records (a, b)") });
            },
            Outcome::setAside, {} },
        { "another program's database",
            [](const QString &file) {
                runSql(file,
                    { QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT)"),
                        QStringLiteral("INSERT INTO moz_places (url) VALUES ('https://example.org/')") });
            },
            Outcome::setAside, {} },
        { "another program's database in write-ahead-log mode",
            [](const QString &file) {
                runSql(file,
                    { QStringLiteral("PRAGMA journal_mode=WAL"),
                        QStringLiteral("CREATE TABLE settings (name TEXT PRIMARY KEY, value)"),
                        QStringLiteral("INSERT INTO settings VALUES ('theme', 'dark')") });
            },
            Outcome::setAside, {} },
        { "a file that is no database",
            [](const QString &file) { writeBytes(file, QByteArray("not a database\n").repeated(600)); },
            Outcome::setAside, {} },
        { "a folder",
            [](const QString &file) {
                ASSERT_TRUE(QDir().mkpath(file));
                writeBytes(file + QStringLiteral("/inside.txt"), "kept");
            },
            Outcome::setAside, {} },
        { "ours, cut in half",
            [](const QString &file) {
                writeOurHistory(file);
                QFile f(file);
                ASSERT_TRUE(f.resize(f.size() / 2));
            },
            // The half left holds the leaf pages of about a third of the rows.
            Outcome::salvaged, {}, kEntries / 4 },
        { "ours, with two damaged pages",
            [](const QString &file) {
                writeOurHistory(file);
                damagePages(file);
            },
            Outcome::salvaged, {}, kEntries * 4 / 5 },
        { "ours, of the first layout, with two damaged pages",
            [](const QString &file) {
                writeOurHistoryInTheFirstLayout(file);
                damagePages(file);
            },
            Outcome::salvaged, {}, kEntries * 4 / 5 },
    };

    // One kind; a failed assertion ends only its own.
    const auto check = [&](const FileKind &kind) {
        TempFolder folder;
        const QString file = folder.path(QStringLiteral("preferences.sqlite"));
        kind.make(file);
        const QByteArray before = bytesOf(file);
        const QString image = folder.path(QStringLiteral("2024-01-02T10:00:00.000.png"));
        writeBytes(image, "png");

        QStringList loaded;
        {
            ::testing::internal::CaptureStderr();
            PreferenceStore prefs(file);
            AppSettings settings;
            HistoryStore store(prefs, settings.maxUnpinned);
            await(store.getData());
            const std::string err = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(store.loaded()) << err;
            EXPECT_EQ(await(restoreOrphanedImages(store, folder.dir.path())), QStringList { image })
                << "the image comes back";
            loaded = texts(store.read());
            ASSERT_FALSE(loaded.isEmpty());
            EXPECT_EQ(loaded.takeFirst(), image);
            EXPECT_EQ(prefs.setAsideTo.read().isEmpty(), kind.outcome == Outcome::opened) << err;
        }

        const QStringList aside = QDir(folder.dir.path())
                                      .entryList({ QStringLiteral("preferences.sqlite.unreadable-*") },
                                          QDir::AllEntries | QDir::System | QDir::Hidden);
        switch (kind.outcome) {
        case Outcome::opened:
            EXPECT_TRUE(aside.isEmpty()) << aside.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(loaded, kind.history);
            break;
        case Outcome::setAside:
            ASSERT_EQ(aside.size(), 1) << "moved aside alone, journal files of its own neither made nor left";
            if (QFileInfo(folder.path(aside.first())).isDir())
                EXPECT_EQ(bytesOf(folder.path(aside.first() + QStringLiteral("/inside.txt"))), "kept");
            else
                EXPECT_EQ(bytesOf(folder.path(aside.first())), before) << "never written into";
            EXPECT_EQ(loaded, kind.history);
            break;
        case Outcome::salvaged:
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(bytesOf(folder.path(aside.first())).size(), before.size()) << "kept as it was found";
            EXPECT_GE(loaded.size(), kind.atLeast);
            EXPECT_TRUE(isPartOfOurHistory(loaded)) << loaded.join(QLatin1Char('\n')).left(2000).toStdString();
            break;
        }
        // The new store holds what was shown, image included.
        EXPECT_EQ(texts(readHistoryFile(file).value_or(ClipboardItems {})), QStringList { image } + loaded);
    };
    for (const FileKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        check(kind);
    }
}

namespace {

ReplyLine lastLine(const QByteArray &reply)
{
    const QList<QByteArray> lines = reply.trimmed().split('\n');
    return decodeReplyLine(lines.last() + '\n');
}

} // namespace

// A locked file is ours: it is neither moved aside nor written over, its load
// is tried again until it goes through, and meanwhile a command from the
// command line is told why at once rather than after waiting for the load.
TEST(StoreFileKinds, WhileALockedStoreCannotBeLoadedCommandsSayWhyAndItLoadsOnceFree)
{
    TempFolder folder;
    const QString file = folder.path(QStringLiteral("preferences.sqlite"));
    writeTwoEntries(file);
    SqliteWriteLock lock(file, QStringLiteral("UPDATE prefs SET value = value"));
    ASSERT_TRUE(lock.held());

    ::testing::internal::CaptureStderr();
    PreferenceStore prefs(file);
    ChannelRegistry channels;
    FakeSystemClipboard clipboard;
    RecordingToasts toasts;
    AppState state { prefs, channels, clipboard };
    state.setToastPresenter(&toasts);
    NoInstanceWindow window;
    InstanceCommands commands(state, window);
    state.historyStore().getData();
    ASSERT_TRUE(waitUntil([&] { return !state.historyStore().loadFailure().isEmpty(); }, 60000));

    InstanceRequest list;
    list.command = QStringLiteral("list");
    const ReplyLine refused = lastLine(await(commands.answer(encodeRequest(list))));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, QStringLiteral("NOT_LOADED"));
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("the history cannot be loaded: ") + file))
        << refused.message.toStdString();
    EXPECT_TRUE(refused.message.contains(QStringLiteral("locked"))) << refused.message.toStdString();
    EXPECT_FALSE(state.historyStore().loaded());
    EXPECT_TRUE(QDir(folder.dir.path()).entryList({ QStringLiteral("*unreadable*") }).isEmpty());

    lock.release();
    ASSERT_TRUE(waitUntil([&] { return state.historyStore().loaded(); }, 60000));
    ::testing::internal::GetCapturedStderr();
    const QByteArray listed = await(commands.answer(encodeRequest(list)));
    EXPECT_TRUE(lastLine(listed).ok) << listed.toStdString();
    EXPECT_EQ(texts(state.historyStore().read()), (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_TRUE(QDir(folder.dir.path()).entryList({ QStringLiteral("*unreadable*") }).isEmpty());
}
