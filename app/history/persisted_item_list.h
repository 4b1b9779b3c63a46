#pragma once

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "core/cell.h"
#include "core/preference_store.h"
#include "models/clipboard_item.h"

namespace tavelo {

// When a store writes; tests shorten it.
struct WriteTiming {
    std::chrono::milliseconds delay { 400 }; // after the last change
    std::chrono::milliseconds deadline { 1000 }; // at most after the first change not yet written
    std::chrono::milliseconds retry { 5000 }; // after a write or a load that failed
};

// A list of records in a cell, kept under one preference key: the common
// ground of the history store and the snippet store. Watch it like any cell;
// the owning store changes it and asks for writes.
//
// The guarantees, the same for every such list:
// - The stored list is read once per run; after that the list in memory is
//   always the newer one, so loading again can never lose a record.
// - Records added before the load has finished are kept, in front of the
//   stored ones (they are newer).
// - Nothing is written before the first load has finished, so a slow load is
//   never overwritten by the few records added meanwhile.
// - Stored records that cannot be read are skipped, and the stored list as
//   it was found is kept under a backup key first (the newest
//   kBackupsKept such keys are kept). A record repeating an earlier text is
//   a duplicate, dropped silently.
// - A list found in the positional layout of earlier versions is moved to
//   the record layout (PreferenceStore::editRecordList) in one transaction
//   when it is loaded, byte for byte.
// - Writes are debounced: a burst of changes less than kWriteDelayMs apart
//   makes one write, one transaction; a change waits at most
//   kWriteDeadlineMs, whatever follows it.
// - A write stores only what changed: the records added, updated or removed
//   (changeRecords and its helpers), serialised on the preference store's
//   worker thread. change() rewrites the whole list. A write that fails
//   leaves the stored list as it was (one transaction); its changes are
//   tried again after kRetryDelayMs, with those made since (the whole list
//   when another write had started meanwhile).
// - A store that can only be read (PreferenceStore::writeProblem at the
//   load) is loaded as usual; writing is tried every kRetryDelayMs until it
//   goes through. While writes fail, the records added and not yet written
//   are in `notSaved`.
// - A record that owns a file (ownedFile) takes it along when it goes: the
//   write that stores the removal lists the file for deletion in the same
//   transaction, and the file is deleted once that has committed
//   (RecordListEditor::deleteFileAfterCommit). Until then the file stays,
//   so whenever the process ends, a record and its file are either both
//   there or both gone (deleteListedFiles finishes an interrupted deletion).
// - Records removed before the first load has finished are removed from
//   what it brings too: every removal is applied again to the stored list
//   when it arrives (the removals are kept until then).
// - dispose() carries out a pending write at once.
class PersistedItemList : public QObject, protected Cell<ClipboardItems> {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = int(WriteTiming {}.delay.count());
    static constexpr int kWriteDeadlineMs = int(WriteTiming {}.deadline.count());
    static constexpr int kRetryDelayMs = int(WriteTiming {}.retry.count());
    static constexpr int kBackupsKept = 3;
    // A load of at least this many records returns the memory it freed to
    // the system (freed_memory.h).
    static constexpr int kTrimAfterLoadOf = 1000;

    ~PersistedItemList() override;

    using Cell<ClipboardItems>::read;
    using Cell<ClipboardItems>::watch;
    using Cell<ClipboardItems>::listen;
    using Cell<ClipboardItems>::narrow;

    bool loaded() const { return m_loaded; }
    // Runs `then` once the stored list has been read in (at once when it
    // has), unless `context` is gone by then.
    void whenLoaded(QObject *context, std::function<void()> then);
    // Why the stored list cannot be read, while it cannot (its load failed and
    // is tried again every kRetryDelayMs); empty otherwise.
    const QString &loadFailure() const { return m_loadFailure; }
    bool hasPendingWrite() const { return m_writeTimer.isActive() || m_writeWanted; }
    // The last write handed to the preference store failed (not yet retried
    // successfully).
    bool writeFailing() const { return m_writeFailing; }
    const QString &listKey() const { return m_listKey; }

    void setWriteTiming(WriteTiming timing);
    // The clock the write deadline is counted on; tests step it by hand.
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(SteadyClock clock) { m_clock = std::move(clock); }

    // The files of records removed whose removal is not known to be stored
    // yet (they are deleted after it): not files without a record.
    QSet<QString> filesAwaitingDeletion() const { return m_filesToDelete + m_filesInWrite; }

    // The texts of the records added but not written, while writing fails
    // (empty while writes go through, however late the next one is).
    Cell<QSet<QString>> notSaved;
    // Whether the record is in `notSaved`, by its key: cards ask on every paint.
    bool isNotSaved(const ClipboardItem &record) const
    {
        return !m_notSavedKeys.isEmpty() && m_notSavedKeys.contains(record.key());
    }
    // How many writes were handed to the preference store (for diagnostics
    // and tests of the debounce).
    int writesStarted() const { return m_writesStarted; }

Q_SIGNALS:
    // A load has ended. `loaded`: the stored list has been read in, and
    // loaded() holds from now on; else it could not be read (loadFailure()
    // says why; it is tried again later).
    void loadEnded(bool loaded);
    // The store cannot be read or written now (once per such spell): the
    // list is kept in memory and written later. `message` is for the user.
    void storeTrouble(const QString &message);

public:
    // If a write is pending, carries it out now (loading first when the load
    // has not finished, so the stored list is merged rather than replaced).
    void dispose();

    // Where an unreadable stored list is kept: the list key, ".unreadable."
    // and the time form of the moment it was found.
    static QString backupKeyFor(const QString &listKey, const QString &stamp);

protected:
    // `recordsName` names the records in messages.
    PersistedItemList(PreferenceStore &prefs, QString listKey, QString recordsName, QObject *parent);

    QCoro::Task<> loadOnce();
    void requestWrite(); // (re)starts the write delay
    void flushNow(); // writes now, or as soon as the first load has finished

    // What a change did to the records, for a write of only those. Applied
    // in this order: inserted, updated, removed.
    struct RecordChanges {
        ClipboardItems inserted; // new records, all in front, newest first
        ClipboardItems updated; // records replaced in place (same text)
        ClipboardItems removed; // records that went
    };
    using Removal = std::function<bool(const ClipboardItem &)>;

    void replace(ClipboardItems items) { write(std::move(items)); }
    // Replace, then request a write of the whole list. Before the first load
    // has finished, the stored records not in `items` go too.
    void change(ClipboardItems items);
    // Replace, then request a write of only the records named in `changes`.
    void changeRecords(ClipboardItems items, RecordChanges changes);
    // Every record for which `update` gives a new one is replaced by it; the
    // list is replaced and a write requested (also when nothing changed).
    void updateEach(const std::function<std::optional<ClipboardItem>(const ClipboardItem &)> &update);
    // Removes every record for which `drop` holds; a write is requested.
    // Before the first load has finished `drop` is kept and applied to the
    // stored records when they arrive, so it captures what it needs by value.
    void removeWhere(Removal drop);
    bool contains(const QString &text) const;
    // The next write also removes the backups of unreadable stored lists and
    // deletes the files an unreadable store was moved to, in its transaction.
    void dropBackupsWithNextWrite();

    // The file a record owns and that goes with it (none by default).
    virtual QString ownedFile(const ClipboardItem &record) const;
    bool contains(const RecordKey &key) const;

    PreferenceStore &prefs() { return m_prefs; }

private:
    // The stored list as read and parsed on the worker thread.
    struct StoredList {
        bool present = false; // the list key holds a list
        ClipboardItems items; // the readable records, the first of each text
        QSet<QByteArray> texts; // their texts (UTF-8)
        qsizetype unreadable = 0;
        qsizetype duplicates = 0;
        QList<qsizetype> storedAt; // each readable record's place in the stored list
        bool tidyFailed = false; // the list could not be written back tidied
        bool readFailed = false; // the store could not be read (not the same as absent)
        QString readError; // why
    };
    static StoredList parseStored(const QList<QByteArray> &list);
    static void pruneBackups(RecordLists &lists, const QString &listKey);
    static QString recordId(const QByteArray &utf8); // a stored record's text
    static StoredList loadAndTidy(RecordLists &lists, const QString &listKey, const QString &recordsName);
    QFuture<StoredList> readStored();
    void finishLoad(const StoredList &stored);
    // What a write took along besides the records, handed back when it failed.
    struct WriteExtras {
        QSet<QString> files; // files of removed records, listed for deletion
        bool dropBackups = false;
    };
    // `written`: the texts of the records the write stored; `journal`: its
    // changes (none for a whole list), handed back when it failed.
    void writeFinished(bool ok, int write, const QSet<RecordKey> &written, QList<RecordChanges> journal, bool wholeList,
        const WriteExtras &extras);
    // The files of these records wait for the write of their removal.
    void deleteFilesOf(const ClipboardItems &removed);
    // The records for which no removal holds; the others are added to `removed`.
    static ClipboardItems without(const ClipboardItems &items, const QList<Removal> &removals, ClipboardItems *removed);
    void setWriteFailing(bool failing);
    void publishNotSaved();
    void reportStoreTrouble();

    PreferenceStore &m_prefs;
    QString m_listKey;
    QString m_recordsName;
    QTimer m_writeTimer;
    QTimer m_retryTimer;
    QTimer m_loadRetryTimer;
    bool m_troubleReported = false;
    QString m_loadFailure;
    SteadyClock m_clock = &std::chrono::steady_clock::now;
    // When the oldest change not yet handed to the store was made.
    std::optional<std::chrono::steady_clock::time_point> m_firstUnwritten;
    QList<RecordChanges> m_journal; // changes not yet handed to the store, in order
    bool m_rewrite = false; // the next write writes the whole list
    QSet<RecordKey> m_unwritten; // records added and not yet written
    QSet<RecordKey> m_notSavedKeys; // `notSaved` as keys
    bool m_writeFailing = false;
    bool m_writeWanted = false; // a write was asked for before the first load finished
    bool m_loading = false;
    bool m_loaded = false;
    int m_writesStarted = 0;
    std::optional<QFuture<StoredList>> m_pendingLoad;
    WriteTiming m_timing;
    QSet<QString> m_filesToDelete; // of records removed, not yet handed to a write
    QSet<QString> m_filesInWrite; // handed to a write not yet finished
    bool m_dropBackups = false; // the next write removes the backups
    QList<Removal> m_removedBeforeLoad;
};

} // namespace tavelo
