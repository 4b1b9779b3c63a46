#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/cell.h"
#include "core/serial_worker.h"

namespace tavelo {

// A stored value: nothing (the key is absent) or one of the five types.
using PrefValue = std::variant<std::monostate, bool, qint64, double, QString, QStringList>;

// A typed read that tells a missing key from a key holding another type.
template <typename T> struct PrefRead {
    enum class Status { Missing, WrongType, Present };
    Status status = Status::Missing;
    T value {};

    bool present() const { return status == Status::Present; }
    bool wrongType() const { return status == Status::WrongType; }
};

template <typename T> PrefRead<T> prefAs(const PrefValue &v)
{
    if (std::holds_alternative<std::monostate>(v))
        return {};
    if (const T *value = std::get_if<T>(&v))
        return { PrefRead<T>::Status::Present, *value };
    return { PrefRead<T>::Status::WrongType, T {} };
}

// A list of records as stored: each item's UTF-8 bytes in list order.
struct StoredRecordList {
    QList<QByteArray> items;
    // Kept one row per position and rewritten whole at each write (the layout
    // of earlier versions); a load moves it to the record layout.
    bool positional = false;
    // The store could not be read (not opened, locked, a read that failed part
    // of the way): not the same as absent.
    bool readFailed = false;
    QString readError; // why, in words for the user
};

// Why the preference file cannot be written now, and where: what the window
// tells the user.
struct WriteProblem {
    enum class Kind {
        readOnlyFileSystem, // the file system holding the folder is mounted read-only
        readOnlyFolder, // no permission to write in the folder
        readOnlyFile, // no permission to write the file
        diskFull,
        locked, // another program holds the file
        other,
    };
    Kind kind = Kind::other;
    QString path; // the folder or the file concerned
    QString detail; // SQLite's words (other)

    bool operator==(const WriteProblem &) const = default;
};

// Changes to one record list, made on the worker thread inside one
// transaction. Records are addressed by an id (the caller's, e.g. a record's
// text) that the store keeps only as a 64-bit hash beside the row; the row's
// own bytes confirm a match (`idOf`). The list's order is kept by an order
// key: a record put in front gets one below the smallest, so no other row is
// touched.
class RecordListEditor {
public:
    virtual ~RecordListEditor() = default;
    // Puts the record in front of the list, unless one with this id is there.
    virtual bool insertFront(const QString &id, const QByteArray &utf8) = 0;
    // Puts the record at the back (used to write a whole list in order).
    virtual bool append(const QString &id, const QByteArray &utf8) = 0;
    // Replaces the bytes of the record with this id, in place (none: no-op).
    virtual bool update(const QString &id, const QByteArray &utf8) = 0;
    virtual bool remove(const QString &id) = 0;
    // Leaves the list present and empty.
    virtual bool clear() = 0;
    // Files whose fate is decided with the records: the file at `path` is
    // put on the store's list of files to delete in this same transaction,
    // and deleted once the transaction has committed. One whose deletion
    // did not happen (the process ended first, or it failed) stays listed
    // until PreferenceStore::deleteListedFiles succeeds with it.
    virtual bool deleteFileAfterCommit(const QString &path) = 0;
    // Removes every other key whose name starts with `prefix` (a list's
    // backups), in this same transaction.
    virtual bool removeKeysStartingWith(const QString &prefix) = 0;
    // Once committed, the store file is rebuilt (VACUUM), so that nothing
    // removed before, even before deleted content was overwritten, is left
    // in its free pages (after the user deleted everything).
    virtual void compactAfterCommit() = 0;
};

// Work on record lists that must read and then write in one step on the
// worker thread (a load that tidies the list it found).
class RecordLists {
public:
    virtual ~RecordLists() = default;
    virtual std::optional<StoredRecordList> readList(const QString &listKey) = 0;
    // One transaction: all of `edit` or nothing. False when it failed.
    virtual bool edit(const QString &listKey, const std::function<QString(const QByteArray &)> &idOf,
        const std::function<bool(RecordListEditor &)> &edit)
        = 0;
    virtual bool setValue(const QString &key, const PrefValue &value) = 0;
    virtual QStringList keys() = 0;
};

// The files an unreadable store at `storePath` was moved to, in this run or
// an earlier one, with their journal files.
QStringList setAsideStoreFiles(const QString &storePath);

// The key-value preference store: one SQLite file. Every operation runs on one
// worker thread in the order it was asked for, so a read sees every write
// asked for before it, and the UI thread never waits for the disk. A file that
// is not ours (a folder, another program's database, our table names with
// other columns) or that SQLite calls damaged is moved aside (never deleted,
// never written into) and a new one is started, holding every row that could
// still be read from a damaged one (store_salvage.h). Destroying the store
// waits for the writes still queued.
//
// A file that cannot be opened for writing (a read-only folder, file or file
// system, a full disk, a lock) is still read, opened read-only, while every
// write fails and is tried on a new opening each time; `writeProblem` says
// why until a write goes through again.
//
// Opened read-only, the store only reads: it never creates, changes or moves
// the file (a missing file reads as empty), and every write fails. SQLite's
// write-ahead log lets such a reader run beside the program that writes.
class PreferenceStore {
public:
    enum class Access { ReadWrite, ReadOnly };

    explicit PreferenceStore(QString filePath, Access access = Access::ReadWrite);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    const QString &filePath() const { return m_filePath; }

    // The store's condition, as cells on the thread that made the store (the
    // worker's findings reach them through that thread's event loop, before
    // the result of the operation that found them).
    // Why writing fails now; nothing once the file opens for writing again
    // (a full disk: once a write went through).
    Cell<std::optional<WriteProblem>> writeProblem { std::nullopt };
    // Where a file not ours or damaged was moved in this run (empty: none was).
    Cell<QString> setAsideTo;

    QFuture<PrefValue> value(const QString &key);
    // Several keys read in one step, in the order given.
    QFuture<QList<PrefValue>> values(const QStringList &keys);
    QFuture<QStringList> keys();
    // The string list under `listKey`, its items as their stored UTF-8 bytes
    // (no conversion to text; no list when the key holds none), handed to
    // `consume` on the worker thread. The future holds what `consume`
    // returns. For long lists parsed at once, so the UI thread neither
    // converts nor parses them.
    template <typename T>
    QFuture<T> readUtf8ListThen(const QString &listKey, std::function<T(std::optional<QList<QByteArray>>)> consume)
    {
        return m_thread.run([read = utf8ListReader(listKey), consume = std::move(consume)] { return consume(read()); });
    }

    // Runs `work` on the worker thread with the record lists at hand.
    template <typename T> QFuture<T> withRecordLists(std::function<T(RecordLists &)> work)
    {
        return m_thread.run([lists = recordLists(), work = std::move(work)] { return work(*lists); });
    }
    // Changes a record list in one transaction (see RecordListEditor); the
    // future tells whether it was committed.
    QFuture<bool> editRecordList(const QString &listKey, std::function<QString(const QByteArray &)> idOf,
        std::function<bool(RecordListEditor &)> edit);

    QFuture<bool> setValue(const QString &key, PrefValue value); // monostate removes
    QFuture<bool> setBool(const QString &key, bool v) { return setValue(key, v); }
    QFuture<bool> setInt(const QString &key, qint64 v) { return setValue(key, v); }
    QFuture<bool> setStringList(const QString &key, const QStringList &v) { return setValue(key, v); }
    // The list is produced on the worker thread, so large lists are built
    // (serialised) off the UI thread.
    QFuture<bool> setStringListFrom(const QString &key, std::function<QStringList()> produce);
    QFuture<bool> remove(const QString &key);

    // Deletes the files that committed transactions listed for deletion and
    // that are still listed (left by a run that ended between a commit and
    // its deletions, or whose deletion failed); a path in `keep` is taken
    // off the list without deleting its file. The future holds the paths
    // still listed afterwards (their deletion failed, or the store cannot be
    // written now). A store opened read-only deletes nothing.
    QFuture<QStringList> deleteListedFiles(QSet<QString> keep);

    // Blocks until every operation asked for so far has run.
    void waitForIdle();

private:
    struct Worker; // used only on the worker thread
    // Runs on the worker thread only.
    std::function<std::optional<QList<QByteArray>>()> utf8ListReader(const QString &listKey);
    RecordLists *recordLists();

    QString m_filePath;
    std::unique_ptr<QObject> m_cellsThread; // the cells' thread: the worker's findings go there
    std::unique_ptr<Worker> m_worker;
    SerialWorker m_thread; // declared last: joined before m_worker goes
};

} // namespace tavelo
