#include "core/preference_store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "core/data_folder.h"
#include "core/logging.h"
#include "core/sqlite_read_only.h"
#include "core/store_salvage.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavelo {

namespace {

// Type tags of the `prefs` table; the numbers are stored, never change them.
// StringList: one row per position in pref_list_items (rewritten whole);
// RecordList: one row per record in list_records, ordered by an order key.
enum class StoredType : int { Bool = 1, Int = 2, Real = 3, String = 4, StringList = 5, RecordList = 6 };

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
    "CREATE TABLE IF NOT EXISTS pref_list_items ("
    " key TEXT NOT NULL, pos INTEGER NOT NULL, value TEXT NOT NULL,"
    " PRIMARY KEY (key, pos)) WITHOUT ROWID",
    // `ord` orders the list (smallest first); `id_hash` finds a record by
    // its id without storing the id twice (a record's id is its text, which
    // can be megabytes).
    "CREATE TABLE IF NOT EXISTS list_records ("
    " key TEXT NOT NULL, ord INTEGER NOT NULL, id_hash INTEGER NOT NULL, value TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS list_records_by_order ON list_records (key, ord)",
    "CREATE INDEX IF NOT EXISTS list_records_by_id ON list_records (key, id_hash)",
    // Files to delete, listed in the transaction that decided it and taken
    // off once deleted (RecordListEditor::deleteFileAfterCommit).
    "CREATE TABLE IF NOT EXISTS files_to_delete (path TEXT PRIMARY KEY NOT NULL) WITHOUT ROWID",
};

// A stable 64-bit hash of a record's id (the same in every run and version).
qint64 idHash(const QString &id)
{
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(id.utf16()), id.size() * qsizetype(sizeof(char16_t))),
        QCryptographicHash::Sha1);
    qint64 hash = 0;
    std::memcpy(&hash, digest.constData(), sizeof hash);
    return hash;
}

// SQLite's primary result codes (the damaged ones: isDamageCode).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteFull = 13;

// Below this much free space a failed write is taken for a full disk.
constexpr qint64 kNearlyFullBytes = 1024 * 1024;

int primaryCode(const QSqlError &error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

// SQLite's page cache, per connection (its default is 2000 KiB). A load reads
// every row once, in order, and a capture touches a few pages, so a cache
// that holds the tree's upper levels serves both; the OS caches the file.
constexpr int kPageCacheKiB = 512;

// Removes a key and whatever rows its value has, in the caller's transaction.
bool removeKeyRows(QSqlDatabase &d, const QString &key)
{
    QSqlQuery q(d);
    for (const QString &table :
        { QStringLiteral("prefs"), QStringLiteral("pref_list_items"), QStringLiteral("list_records") }) {
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE key = ?").arg(table));
        q.addBindValue(key);
        if (!q.exec())
            return false;
    }
    return true;
}

bool exec(QSqlDatabase &db, const QString &sql, QString *error = nullptr, int *code = nullptr)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = q.lastError().text();
    if (code)
        *code = q.lastError().nativeErrorCode().toInt() & 0xff; // the primary code of an extended one
    return false;
}

// The edits of one record list inside a transaction the caller holds.
class RowEditor : public RecordListEditor {
public:
    RowEditor(QSqlDatabase &db, QString key, const std::function<QString(const QByteArray &)> &idOf)
        : m_key(std::move(key))
        , m_idOf(idOf)
        , m_find(db)
        , m_insert(db)
        , m_update(db)
        , m_remove(db)
        , m_db(db)
    {
        m_find.setForwardOnly(true);
        m_find.prepare(
            QStringLiteral("SELECT rowid, CAST(value AS BLOB) FROM list_records WHERE key = ? AND id_hash = ?"));
        m_insert.prepare(
            QStringLiteral("INSERT INTO list_records (key, ord, id_hash, value) VALUES (?, ?, ?, CAST(? AS TEXT))"));
        m_update.prepare(QStringLiteral("UPDATE list_records SET value = CAST(? AS TEXT) WHERE rowid = ?"));
        m_remove.prepare(QStringLiteral("DELETE FROM list_records WHERE rowid = ?"));
    }

    bool insertFront(const QString &id, const QByteArray &utf8) override
    {
        bool ok = true;
        if (!find(id, &ok).isEmpty() || !ok)
            return ok;
        if (!m_front && !readEnds())
            return false;
        const qint64 ord = m_front ? *m_front - 1 : 0;
        m_front = ord;
        if (!m_back)
            m_back = ord;
        return insert(id, ord, utf8);
    }

    bool append(const QString &id, const QByteArray &utf8) override
    {
        if (!m_back && !readEnds())
            return false;
        const qint64 ord = m_back ? *m_back + 1 : 0;
        m_back = ord;
        if (!m_front)
            m_front = ord;
        return insert(id, ord, utf8);
    }

    bool update(const QString &id, const QByteArray &utf8) override
    {
        bool ok = true;
        for (qint64 row : find(id, &ok)) {
            m_update.bindValue(0, utf8);
            m_update.bindValue(1, row);
            ok = ok && m_update.exec();
            m_erased = true;
        }
        return ok;
    }

    bool remove(const QString &id) override
    {
        bool ok = true;
        for (qint64 row : find(id, &ok)) {
            m_remove.bindValue(0, row);
            ok = ok && m_remove.exec();
            m_erased = true;
        }
        m_endsKnown = false; // the ends may have gone
        m_front.reset();
        m_back.reset();
        return ok;
    }

    bool clear() override
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM list_records WHERE key = ?"));
        q.addBindValue(m_key);
        m_front.reset();
        m_back.reset();
        m_endsKnown = true; // an empty list
        m_erased = true;
        return q.exec();
    }

    bool deleteFileAfterCommit(const QString &path) override
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO files_to_delete (path) VALUES (?)"));
        q.addBindValue(path);
        if (!q.exec())
            return false;
        m_filesListed.append(path);
        return true;
    }

    bool removeKeysStartingWith(const QString &prefix) override
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT key FROM prefs WHERE substr(key, 1, ?) = ? AND key != ?"));
        q.addBindValue(qint64(prefix.size()));
        q.addBindValue(prefix);
        q.addBindValue(m_key);
        if (!q.exec())
            return false;
        QStringList keys;
        while (q.next())
            keys.append(q.value(0).toString());
        q.finish();
        for (const QString &key : std::as_const(keys))
            if (!removeKeyRows(m_db, key))
                return false;
        m_erased = m_erased || !keys.isEmpty();
        return true;
    }

    void compactAfterCommit() override { m_compact = true; }

    // The files listed for deletion in this transaction.
    const QStringList &filesListed() const { return m_filesListed; }
    // Whether the transaction removed or replaced stored content.
    bool erased() const { return m_erased; }
    bool compact() const { return m_compact; }

private:
    // The rows holding the record with this id (a hash match confirmed by
    // the row's own bytes).
    QList<qint64> find(const QString &id, bool *ok)
    {
        QList<qint64> rows;
        m_find.bindValue(0, m_key);
        m_find.bindValue(1, idHash(id));
        if (!m_find.exec()) {
            *ok = false;
            return rows;
        }
        while (m_find.next())
            if (m_idOf(m_find.value(1).toByteArray()) == id)
                rows.append(m_find.value(0).toLongLong());
        m_find.finish();
        return rows;
    }

    bool insert(const QString &id, qint64 ord, const QByteArray &utf8)
    {
        m_insert.bindValue(0, m_key);
        m_insert.bindValue(1, ord);
        m_insert.bindValue(2, idHash(id));
        m_insert.bindValue(3, utf8);
        return m_insert.exec();
    }

    // The smallest and largest order keys now stored (none for an empty list).
    bool readEnds()
    {
        if (m_endsKnown)
            return true;
        QSqlQuery q(m_db);
        // Two subqueries: each alone is one index lookup, both in one a scan.
        q.prepare(QStringLiteral("SELECT (SELECT min(ord) FROM list_records WHERE key = ?),"
                                 " (SELECT max(ord) FROM list_records WHERE key = ?)"));
        q.addBindValue(m_key);
        q.addBindValue(m_key);
        if (!q.exec() || !q.next())
            return false;
        if (!q.isNull(0)) {
            m_front = q.value(0).toLongLong();
            m_back = q.value(1).toLongLong();
        }
        m_endsKnown = true;
        return true;
    }

    QString m_key;
    const std::function<QString(const QByteArray &)> &m_idOf;
    QSqlQuery m_find, m_insert, m_update, m_remove;
    QSqlDatabase &m_db;
    bool m_endsKnown = false;
    std::optional<qint64> m_front, m_back;
    QStringList m_filesListed;
    bool m_erased = false;
    bool m_compact = false;
};

} // namespace

struct PreferenceStore::Worker : RecordLists {
    QString path;
    QString connection = QStringLiteral("tavelo-prefs-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Reads while the file cannot be opened for writing.
    QString readerConnection = connection + QStringLiteral("-reader");
    bool opened = false;
    bool openFailing = false; // the last attempt failed for a passing reason
    bool readOnly = false;
    bool foreign = false; // the file is not ours and could not be moved aside: never read
    bool replacing = false; // a damaged file found while reading is being replaced
    QString trouble; // why the file cannot be read now, for those waiting for a load
    // The findings for the cells, handed to the cells' thread.
    std::function<void(std::optional<WriteProblem>)> reportProblem;
    std::function<void(QString)> reportSetAside;
    std::function<void(QStringList)> reportFilesDeleted;
    std::optional<WriteProblem> problem; // as last reported

    QSqlDatabase db() { return QSqlDatabase::database(connection, false); }

    // Opens and checks the file for writing. A file that is not ours (a
    // folder, another program's database, our table names with other
    // columns) or that SQLite calls damaged is moved aside (never deleted,
    // never written into) and a new store is started; what can still be read
    // from a damaged one is copied into the new one. Any other failure
    // (permissions, a read-only folder, a lock, a full disk) leaves the file
    // where it is, reads go to a read-only opening, and the next operation
    // tries to open it again.
    QSqlDatabase open()
    {
        if (opened || readOnly)
            return db();
        QDir().mkpath(QFileInfo(path).absolutePath());
        const StoreFileCheck check = checkStoreFile(path);
        switch (check.verdict) {
        case StoreFileCheck::Verdict::absent:
        case StoreFileCheck::Verdict::ours:
            break;
        case StoreFileCheck::Verdict::notOurs:
            return setAside(check.detail, SetAsideFor::notOurs);
        case StoreFileCheck::Verdict::damaged:
            return setAside(check.detail, SetAsideFor::damaged);
        case StoreFileCheck::Verdict::unreadable:
            return openFailed(check.sqliteCode, check.detail);
        }
        QString error;
        int code = 0;
        if (tryOpen(&error, &code)) {
            opened = true;
            openFailing = false;
            trouble.clear();
            closeReader(); // it may hold an immutable view of the file
            if (problem && problem->kind != WriteProblem::Kind::diskFull)
                setProblem(std::nullopt); // a full disk is over only once a write goes through
            return db();
        }
        QSqlDatabase::database(connection, false).close();
        if (isDamageCode(code))
            return setAside(error, SetAsideFor::damaged);
        return openFailed(code, error);
    }

    // A failure for a passing reason: the file stays as it is.
    QSqlDatabase openFailed(int code, const QString &error)
    {
        if (!openFailing)
            qCWarning(lcStore).noquote() << "the preference store" << path << "cannot be opened now (" << error
                                         << "); it is left as it is and tried again at the next change";
        openFailing = true;
        trouble = QStringLiteral("%1 cannot be opened (%2)").arg(path, error);
        setProblem(problemFor(code, error));
        return db();
    }

    enum class SetAsideFor { notOurs, damaged };

    // Moves the file (with its journal files) to a name of its own and
    // starts a new store; a damaged one's readable rows are copied over.
    QSqlDatabase setAside(const QString &why, SetAsideFor reason)
    {
        const bool damaged = reason == SetAsideFor::damaged;
        const QString what = damaged ? QStringLiteral("could not be read") : QStringLiteral("is not Tavelo's");
        closeReader();
        const QString aside = freeAsideName();
        if (!QDir().rename(path, aside)) {
            // Where it cannot be moved, it cannot be replaced either; one that
            // is not ours is not read either.
            if (!openFailing)
                qCWarning(lcStore).noquote() << "the preference store" << path << what << "(" << why
                                             << ") and cannot be moved aside; it is left as it is";
            openFailing = true;
            foreign = !damaged;
            trouble = QStringLiteral("%1 %2 (%3) and cannot be moved aside").arg(path, what, why);
            setProblem(problemFor(0, why));
            return db();
        }
        foreign = false;
        for (const char *suffix : { "-wal", "-shm", "-journal" }) {
            const QString from = path + QLatin1String(suffix);
            if (QFile::exists(from))
                QFile::rename(from, aside + QLatin1String(suffix));
        }
        QString error;
        int code = 0;
        opened = tryOpen(&error, &code);
        if (!opened) {
            qCWarning(lcStore).noquote() << "the preference store" << path << what << "(" << why << "); it was moved to"
                                         << aside << "but a new one cannot be opened:" << error;
        } else {
            openFailing = false;
            trouble.clear();
            const qsizetype copied = damaged ? copyReadableRows(aside) : 0;
            const QString started = copied > 0
                ? QStringLiteral("and a new one started with the %1 rows that could still be read").arg(copied)
                : QStringLiteral("and a new one started");
            qCWarning(lcStore).noquote() << "the preference store" << path << what << "(" << why << "); it was moved to"
                                         << aside << started;
        }
        if (reportSetAside)
            reportSetAside(aside);
        return db();
    }

    // The name a file is moved to: "<name>.unreadable-<time>", unique.
    QString freeAsideName() const
    {
        const QString stem = path + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = stem;
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = stem + QLatin1Char('-') + QString::number(n);
        return aside;
    }

    // Copies what can still be read from the damaged file into the new one,
    // in one transaction; a list whose key row was lost gets one again (a
    // list is read only through its key). Returns the rows copied.
    qsizetype copyReadableRows(const QString &damaged)
    {
        QSqlDatabase d = db();
        if (!d.transaction())
            return 0;
        const SalvageResult salvaged = salvageStore(damaged, d);
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO prefs (key, type, value)"
                                 " SELECT DISTINCT key, ?, NULL FROM list_records"));
        q.addBindValue(static_cast<int>(StoredType::RecordList));
        bool ok = salvaged.copied && q.exec();
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO prefs (key, type, value)"
                                 " SELECT key, ?, count(*) FROM pref_list_items GROUP BY key"));
        q.addBindValue(static_cast<int>(StoredType::StringList));
        ok = ok && q.exec();
        q.finish();
        if (!ok || !d.commit()) {
            d.rollback();
            qCWarning(lcStore).noquote() << "the rows that could still be read from" << damaged
                                         << "could not be copied into the new store:" << d.lastError().text();
            return 0;
        }
        if (salvaged.damagedPlaces > 0)
            qCInfo(lcStore).noquote() << salvaged.damagedPlaces << "damaged places were stepped over in" << damaged;
        return salvaged.rows;
    }

    // The damaged file found while reading through the opening for writing
    // is replaced as if it had been found at the opening; true when the read
    // should be tried again on the new store.
    bool replacedAfter(const QSqlError &error)
    {
        if (!opened || replacing || !isDamageCode(primaryCode(error)))
            return false;
        replacing = true;
        QSqlDatabase::database(connection, false).close();
        opened = false;
        setAside(error.databaseText(), SetAsideFor::damaged);
        replacing = false;
        return true;
    }

    // The opening to read from: the one for writing, or else a read-only one
    // (not open when the file cannot be read at all).
    QSqlDatabase reader()
    {
        QSqlDatabase d = open();
        if (d.isOpen())
            return d;
        if (QSqlDatabase::contains(readerConnection)) {
            QSqlDatabase r = QSqlDatabase::database(readerConnection, false);
            if (r.isOpen())
                return r;
        }
        if (!QFileInfo::exists(path) || foreign)
            return d;
        QSqlDatabase r = QSqlDatabase::contains(readerConnection)
            ? QSqlDatabase::database(readerConnection, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), readerConnection);
        QString error;
        if (!openSqliteReadOnly(r, path, &error)) {
            trouble = QStringLiteral("%1 cannot be read (%2)").arg(path, error);
            if (readOnly)
                qCWarning(lcStore).noquote() << "the preference store" << path << "cannot be read:" << error;
        }
        return r;
    }

    void closeReader()
    {
        if (QSqlDatabase::contains(readerConnection)) {
            QSqlDatabase::database(readerConnection, false).close();
            QSqlDatabase::removeDatabase(readerConnection);
        }
    }

    void setProblem(std::optional<WriteProblem> now)
    {
        if (now == problem)
            return;
        problem = now;
        if (reportProblem)
            reportProblem(std::move(now));
    }

    // Why writing failed, from what the file system says first (SQLite's
    // codes do not tell a read-only folder from a missing one).
    WriteProblem problemFor(int code, const QString &error) const
    {
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray folderName = QFile::encodeName(folder);
        struct statvfs fs { };
        const bool statted = ::statvfs(folderName.constData(), &fs) == 0;
        if (statted && (fs.f_flag & ST_RDONLY))
            return { WriteProblem::Kind::readOnlyFileSystem, folder, QString() };
        if (::access(folderName.constData(), W_OK) != 0)
            return { WriteProblem::Kind::readOnlyFolder, folder, QString() };
        if (QFileInfo::exists(path) && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
            return { WriteProblem::Kind::readOnlyFile, path, QString() };
        const qint64 free = statted ? qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * qint64(fs.f_frsize) : -1;
        if (code == kSqliteFull || (statted && free < kNearlyFullBytes))
            return { WriteProblem::Kind::diskFull, folder, QString() };
        if (code == kSqliteBusy || code == kSqliteLocked)
            return { WriteProblem::Kind::locked, path, QString() };
        return { WriteProblem::Kind::other, path, error };
    }

    // A write that failed. Where the file or its folder cannot be written,
    // the next write opens the file anew (its permissions or its file system
    // may have changed by then); on a full disk the opening stays, as
    // opening anew needs room for the shared-memory file.
    void writeFailed(QSqlDatabase &d)
    {
        const QSqlError error = d.lastError();
        const WriteProblem found = problemFor(primaryCode(error), error.text());
        if (found.kind == WriteProblem::Kind::readOnlyFileSystem || found.kind == WriteProblem::Kind::readOnlyFolder
            || found.kind == WriteProblem::Kind::readOnlyFile) {
            d.close();
            opened = false;
        }
        setProblem(found);
    }

    void writeSucceeded() { setProblem(std::nullopt); }

    bool tryOpen(QString *error, int *code)
    {
        QSqlDatabase d = QSqlDatabase::contains(connection)
            ? QSqlDatabase::database(connection, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(path);
        if (!d.open()) {
            *error = d.lastError().text();
            *code = d.lastError().nativeErrorCode().toInt() & 0xff;
            return false;
        }
        // The user's alone, before the journals are made: SQLite gives them
        // the store's mode.
        for (const char *suffix : { "", "-wal", "-shm", "-journal" })
            makeOwnerOnly(path + QLatin1String(suffix));
        // Reading the schema fails on a file that is not a database.
        if (!exec(d, QStringLiteral("PRAGMA journal_mode=WAL"), error, code)
            || !exec(d, QStringLiteral("PRAGMA synchronous=NORMAL"), error, code)
            || !exec(d, QStringLiteral("PRAGMA secure_delete=ON"), error, code)
            || !exec(d, QStringLiteral("PRAGMA cache_size=-%1").arg(kPageCacheKiB), error, code)
            || !exec(d, QStringLiteral("SELECT count(*) FROM sqlite_master"), error, code))
            return false;
        for (const char *sql : kSchema)
            if (!exec(d, QLatin1String(sql), error, code))
                return false;
        // A file SQLite could open for reading only (no permission to write
        // it) fails here rather than at the first write.
        return exec(d, QStringLiteral("SELECT count(*) FROM prefs"), error, code)
            && exec(d, QStringLiteral("SELECT count(*) FROM pref_list_items"), error, code)
            && exec(d, QStringLiteral("SELECT rowid FROM list_records LIMIT 1"), error, code)
            && exec(d, QStringLiteral("BEGIN IMMEDIATE"), error, code)
            && exec(d, QStringLiteral("ROLLBACK"), error, code);
    }

    void close()
    {
        if (QSqlDatabase::contains(connection)) {
            QSqlDatabase::database(connection, false).close();
            QSqlDatabase::removeDatabase(connection);
        }
        closeReader();
    }

    // `mayReplace`: a damaged file found by this read may be replaced (once).
    PrefValue read(const QString &key, bool mayReplace = true)
    {
        QSqlDatabase d = reader();
        if (!d.isOpen())
            return std::monostate {};
        QSqlError failure;
        bool found = false;
        StoredType type {};
        QVariant v;
        {
            QSqlQuery q(d);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
            q.addBindValue(key);
            if (!q.exec() || !q.next()) {
                failure = q.lastError();
            } else {
                found = true;
                type = static_cast<StoredType>(q.value(0).toInt());
                v = q.value(1);
            }
        }
        if (failure.isValid() && mayReplace && replacedAfter(failure))
            return read(key, false);
        if (!found)
            return std::monostate {};
        switch (type) {
        case StoredType::Bool:
            return v.toLongLong() != 0;
        case StoredType::Int:
            return v.toLongLong();
        case StoredType::Real:
            return v.toDouble();
        case StoredType::String:
            return v.toString();
        case StoredType::StringList:
            return readList(d, key, v.toLongLong());
        case StoredType::RecordList: {
            QStringList list;
            if (auto stored = readList(key))
                for (const QByteArray &item : std::as_const(stored->items))
                    list.append(QString::fromUtf8(item));
            return list;
        }
        }
        return std::monostate {};
    }

    QStringList readList(QSqlDatabase &d, const QString &key, qint64 count)
    {
        QStringList list;
        list.reserve(count);
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT value FROM pref_list_items WHERE key = ? ORDER BY pos"));
        q.addBindValue(key);
        if (q.exec())
            while (q.next())
                list.append(q.value(0).toString());
        return list;
    }

    // The list's items as stored (UTF-8), without making text of them.
    std::optional<StoredRecordList> readList(const QString &key) override { return readList(key, true); }

    // A read that fails part of the way is not taken for the whole list; a
    // damaged file it finds is replaced (once, with `mayReplace`) and the
    // list read again from the new one.
    std::optional<StoredRecordList> readList(const QString &key, bool mayReplace)
    {
        QSqlDatabase d = reader();
        if (!d.isOpen()) {
            // A file that is there but cannot be read is not an absent list.
            if (QFileInfo::exists(path))
                return failedList();
            return std::nullopt;
        }
        QSqlError failure;
        std::optional<StoredRecordList> found = readListFrom(d, key, &failure);
        if (failure.isValid() && mayReplace && replacedAfter(failure))
            return readList(key, false);
        if (failure.isValid()) {
            trouble = QStringLiteral("%1 cannot be read (%2)").arg(path, failure.databaseText());
            return failedList();
        }
        return found;
    }

    StoredRecordList failedList() const
    {
        return StoredRecordList { .items = {}, .positional = false, .readFailed = true, .readError = trouble };
    }

    std::optional<StoredRecordList> readListFrom(QSqlDatabase &d, const QString &key, QSqlError *failure)
    {
        QSqlQuery q(d);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT type, value FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next()) {
            *failure = q.lastError();
            return std::nullopt;
        }
        const auto type = static_cast<StoredType>(q.value(0).toInt());
        if (type != StoredType::StringList && type != StoredType::RecordList)
            return std::nullopt;
        StoredRecordList list;
        list.positional = type == StoredType::StringList;
        if (list.positional)
            list.items.reserve(q.value(1).toLongLong());
        q.finish();
        // Files made here are UTF-8; one made elsewhere may store UTF-16 text.
        QSqlQuery encoding(d);
        const bool storedAsUtf8 = encoding.exec(QStringLiteral("PRAGMA encoding")) && encoding.next()
            && encoding.value(0).toString() == QLatin1String("UTF-8");
        const QString column = storedAsUtf8 ? QStringLiteral("CAST(value AS BLOB)") : QStringLiteral("value");
        QSqlQuery items(d);
        items.setForwardOnly(true);
        items.prepare(list.positional
                ? QStringLiteral("SELECT %1 FROM pref_list_items WHERE key = ? ORDER BY pos").arg(column)
                : QStringLiteral("SELECT %1 FROM list_records WHERE key = ? ORDER BY ord").arg(column));
        items.addBindValue(key);
        if (items.exec())
            while (items.next())
                list.items.append(storedAsUtf8 ? items.value(0).toByteArray() : items.value(0).toString().toUtf8());
        *failure = items.lastError();
        return list;
    }

    std::optional<QList<QByteArray>> readListUtf8(const QString &key)
    {
        std::optional<StoredRecordList> list = readList(key);
        if (!list)
            return std::nullopt;
        return std::move(list->items);
    }

    bool edit(const QString &key, const std::function<QString(const QByteArray &)> &idOf,
        const std::function<bool(RecordListEditor &)> &change) override
    {
        QSqlDatabase d = open();
        if (!d.isOpen())
            return false;
        QStringList listed;
        bool erased = false;
        bool compact = false;
        const bool committed = inTransaction(d, [&] {
            if (!holdsRecordList(d, key, idOf))
                return false;
            RowEditor editor(d, key, idOf);
            if (!change(editor))
                return false;
            listed = editor.filesListed();
            erased = editor.erased();
            compact = editor.compact();
            return true;
        });
        if (committed && (erased || compact))
            eraseRemovedContent(d, compact);
        if (committed && !listed.isEmpty())
            deleteFiles(d, listed, {});
        return committed;
    }

    // What a committed transaction removed or replaced is overwritten in the
    // store file (secure_delete) but still readable in the write-ahead log's
    // earlier frames: they are copied into the file and the log emptied.
    // `compact` also rebuilds the file. A failure leaves only the log's
    // frames behind and is logged; the next removal tries again.
    void eraseRemovedContent(QSqlDatabase &d, bool compact)
    {
        QSqlQuery q(d);
        if (compact && !q.exec(QStringLiteral("VACUUM")))
            qCWarning(lcStore).noquote() << "the store could not be compacted:" << q.lastError().text();
        if (!q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !q.next() || q.value(0).toInt() != 0)
            qCWarning(lcStore).noquote() << "the store's log could not be emptied:" << q.lastError().text();
    }

    // Deletes the listed files (a file already gone counts as deleted) and
    // takes them off the list; one that cannot be deleted stays listed and
    // is told to the log. Gives the paths still listed.
    QStringList deleteFiles(QSqlDatabase &d, const QStringList &paths, const QSet<QString> &keep)
    {
        QStringList done;
        QStringList deleted;
        QStringList left;
        for (const QString &path : paths) {
            if (keep.contains(path)) {
                done.append(path);
                continue;
            }
            if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
                done.append(path);
                deleted.append(path);
                continue;
            }
            const int error = errno;
            qCWarning(lcStore).noquote() << "the file" << path << "could not be deleted (" << std::strerror(error)
                                         << "); it is tried again at the next start";
            left.append(path);
        }
        if (done.isEmpty())
            return left;
        const bool forgotten = inTransaction(d, [&] {
            QSqlQuery q(d);
            q.prepare(QStringLiteral("DELETE FROM files_to_delete WHERE path = ?"));
            for (const QString &path : std::as_const(done)) {
                q.bindValue(0, path);
                if (!q.exec())
                    return false;
            }
            return true;
        });
        if (reportFilesDeleted && !deleted.isEmpty())
            reportFilesDeleted(deleted);
        // Still listed, though gone: the next look finds them gone.
        return forgotten ? left : left + done;
    }

    // The files still listed for deletion, deleted now where possible.
    QStringList deleteListedFiles(const QSet<QString> &keep)
    {
        QSqlDatabase r = reader();
        if (!r.isOpen())
            return {};
        QStringList listed;
        QSqlQuery q(r);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT path FROM files_to_delete"))) // absent from a file only ever read
            while (q.next())
                listed.append(q.value(0).toString());
        q.finish();
        if (listed.isEmpty())
            return listed;
        QSqlDatabase d = open();
        if (readOnly || !d.isOpen())
            return listed; // the list cannot be changed now: nothing is deleted
        return deleteFiles(d, listed, keep);
    }

    // Runs `work` in one transaction, committed when it succeeds and rolled
    // back otherwise; the outcome sets or clears the write problem.
    bool inTransaction(QSqlDatabase &d, const std::function<bool()> &work)
    {
        if (!d.transaction()) {
            writeFailed(d);
            return false;
        }
        if (work() && d.commit()) {
            writeSucceeded();
            return true;
        }
        d.rollback();
        writeFailed(d);
        return false;
    }

    // Makes the key hold a record list: a positional list is moved over, in
    // order; a value of another type goes.
    bool holdsRecordList(QSqlDatabase &d, const QString &key, const std::function<QString(const QByteArray &)> &idOf)
    {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("SELECT type FROM prefs WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec())
            return false;
        const std::optional<StoredType> type
            = q.next() ? std::optional(static_cast<StoredType>(q.value(0).toInt())) : std::nullopt;
        q.finish();
        if (type == StoredType::RecordList)
            return true;
        // A list in the positional layout keeps its records, in order.
        QList<QByteArray> positional;
        if (type == StoredType::StringList) {
            // Inside the caller's transaction: a damaged file is not replaced here.
            std::optional<StoredRecordList> found = readList(key, false);
            if (!found || found->readFailed)
                return false;
            positional = std::move(found->items);
        }
        if (!removeRows(d, key))
            return false;
        RowEditor editor(d, key, idOf);
        for (const QByteArray &item : std::as_const(positional))
            if (!editor.append(idOf(item), item))
                return false;
        QSqlQuery insert(d);
        insert.prepare(QStringLiteral("INSERT INTO prefs (key, type, value) VALUES (?, ?, NULL)"));
        insert.addBindValue(key);
        insert.addBindValue(static_cast<int>(StoredType::RecordList));
        return insert.exec();
    }

    bool setValue(const QString &key, const PrefValue &value) override { return write(key, value); }

    // One transaction: a crash leaves the old value or the new one, never half.
    bool write(const QString &key, const PrefValue &value)
    {
        QSqlDatabase d = open();
        if (readOnly || !d.isOpen())
            return false;
        return inTransaction(d, [&] {
            return removeRows(d, key) && (std::holds_alternative<std::monostate>(value) || insert(d, key, value));
        });
    }

    bool removeRows(QSqlDatabase &d, const QString &key) { return removeKeyRows(d, key); }

    bool insert(QSqlDatabase &d, const QString &key, const PrefValue &value)
    {
        StoredType type {};
        QVariant stored;
        if (const bool *b = std::get_if<bool>(&value)) {
            type = StoredType::Bool;
            stored = qint64(*b ? 1 : 0);
        } else if (const qint64 *i = std::get_if<qint64>(&value)) {
            type = StoredType::Int;
            stored = *i;
        } else if (const double *r = std::get_if<double>(&value)) {
            type = StoredType::Real;
            stored = *r;
        } else if (const QString *s = std::get_if<QString>(&value)) {
            type = StoredType::String;
            stored = s->isNull() ? QStringLiteral("") : *s;
        } else {
            const QStringList &list = std::get<QStringList>(value);
            type = StoredType::StringList;
            stored = qint64(list.size());
            QSqlQuery items(d);
            items.prepare(QStringLiteral("INSERT INTO pref_list_items (key, pos, value) VALUES (?, ?, ?)"));
            for (qsizetype pos = 0; pos < list.size(); ++pos) {
                items.bindValue(0, key);
                items.bindValue(1, qint64(pos));
                const QString &item = list.at(pos);
                items.bindValue(2, item.isNull() ? QStringLiteral("") : item); // a null QString binds NULL
                if (!items.exec())
                    return false;
            }
        }
        QSqlQuery q(d);
        q.prepare(QStringLiteral("INSERT INTO prefs (key, type, value) VALUES (?, ?, ?)"));
        q.addBindValue(key);
        q.addBindValue(static_cast<int>(type));
        q.addBindValue(stored);
        return q.exec();
    }

    QStringList keys() override
    {
        QSqlDatabase d = reader();
        QStringList result;
        if (!d.isOpen())
            return result;
        QSqlQuery q(d);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT key FROM prefs ORDER BY key")))
            while (q.next())
                result.append(q.value(0).toString());
        return result;
    }
};

PreferenceStore::PreferenceStore(QString filePath, Access access)
    : m_filePath(std::move(filePath))
    , m_cellsThread(std::make_unique<QObject>())
    , m_worker(std::make_unique<Worker>())
{
    m_worker->path = m_filePath;
    m_worker->readOnly = access == Access::ReadOnly;
    if (m_worker->readOnly)
        return; // a reader has nothing to report
    // Queued to the cells' thread; dropped when the store has gone meanwhile.
    QObject *cellsThread = m_cellsThread.get();
    m_worker->reportProblem = [this, cellsThread](std::optional<WriteProblem> problem) {
        QMetaObject::invokeMethod(
            cellsThread, [this, problem] { writeProblem.write(problem); }, Qt::QueuedConnection);
    };
    m_worker->reportSetAside = [this, cellsThread](QString aside) {
        QMetaObject::invokeMethod(
            cellsThread, [this, aside] { setAsideTo.write(aside); }, Qt::QueuedConnection);
    };
    // A set-aside file that was deleted is no longer anywhere to be named.
    m_worker->reportFilesDeleted = [this, cellsThread](QStringList deleted) {
        QMetaObject::invokeMethod(
            cellsThread,
            [this, deleted] {
                if (deleted.contains(setAsideTo.read()))
                    setAsideTo.write(QString());
            },
            Qt::QueuedConnection);
    };
}

PreferenceStore::~PreferenceStore()
{
    m_thread.run([w = m_worker.get()] { w->close(); });
    m_thread.waitForIdle();
}

QFuture<PrefValue> PreferenceStore::value(const QString &key)
{
    return m_thread.run([w = m_worker.get(), key] { return w->read(key); });
}

QFuture<QList<PrefValue>> PreferenceStore::values(const QStringList &keys)
{
    return m_thread.run([w = m_worker.get(), keys] {
        QList<PrefValue> result;
        for (const QString &key : keys)
            result.append(w->read(key));
        return result;
    });
}

std::function<std::optional<QList<QByteArray>>()> PreferenceStore::utf8ListReader(const QString &listKey)
{
    return [w = m_worker.get(), listKey] { return w->readListUtf8(listKey); };
}

RecordLists *PreferenceStore::recordLists()
{
    return m_worker.get();
}

QFuture<bool> PreferenceStore::editRecordList(const QString &listKey, std::function<QString(const QByteArray &)> idOf,
    std::function<bool(RecordListEditor &)> edit)
{
    return m_thread.run([w = m_worker.get(), listKey, idOf = std::move(idOf), edit = std::move(edit)] {
        return w->edit(listKey, idOf, edit);
    });
}

QFuture<QStringList> PreferenceStore::keys()
{
    return m_thread.run([w = m_worker.get()] { return w->keys(); });
}

QFuture<bool> PreferenceStore::setValue(const QString &key, PrefValue value)
{
    return m_thread.run([w = m_worker.get(), key, value = std::move(value)] { return w->write(key, value); });
}

QFuture<bool> PreferenceStore::setStringListFrom(const QString &key, std::function<QStringList()> produce)
{
    return m_thread.run([w = m_worker.get(), key, produce = std::move(produce)] { return w->write(key, produce()); });
}

QFuture<bool> PreferenceStore::remove(const QString &key)
{
    return setValue(key, std::monostate {});
}

QFuture<QStringList> PreferenceStore::deleteListedFiles(QSet<QString> keep)
{
    return m_thread.run([w = m_worker.get(), keep = std::move(keep)] { return w->deleteListedFiles(keep); });
}

QStringList setAsideStoreFiles(const QString &storePath)
{
    const QFileInfo store(storePath);
    const QDir folder = store.absoluteDir();
    QStringList files;
    for (const QString &name :
        folder.entryList({ store.fileName() + QStringLiteral(".unreadable-*") }, QDir::Files | QDir::Hidden))
        files.append(folder.absoluteFilePath(name));
    return files;
}

void PreferenceStore::waitForIdle()
{
    m_thread.waitForIdle();
}

} // namespace tavelo
