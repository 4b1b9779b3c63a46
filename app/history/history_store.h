#pragma once

#include <QSet>

#include <QCoroTask>

#include <optional>

#include "history/persisted_item_list.h"
#include "models/clipboard_item.h"
#include "models/enums.h"

namespace tavelo {

// The clipboard history: the list of records (newest first), the image files
// of image records, and the stored copy of the list. Watch it like any cell;
// change it through the operations. Every change replaces the whole list and
// is written 400 ms after the last one (at most 1 s after the first one not
// yet written); a write stores only the records the changes touched. Loading and writing keep the
// guarantees of PersistedItemList: one load per run that keeps records
// captured meanwhile, no write before it, unreadable records skipped with the
// stored list kept under a backup key.
//
// An image record owns its PNG file: every removal (one record, several,
// eviction, the clears) deletes the files of the image records it removes,
// after the write that stores the removal has committed, never before (see
// PersistedItemList). Callers never delete them.
//
// The cap on unpinned records is the cell it is given (the maxUnpinned
// setting), read at each addition: a new value evicts beyond it at once, and
// a load never evicts. At start the settings loaders are started before the
// history's load, so the stored cap is in the cell before the stored history
// arrives (the preference store answers in the order asked).
class HistoryStore : public PersistedItemList {
    Q_OBJECT
public:
    HistoryStore(PreferenceStore &prefs, Cell<int> &maxUnpinned, QObject *parent = nullptr);
    ~HistoryStore() override;

    int maxUnpinned() const { return m_maxUnpinned.read(); }

    QCoro::Task<> getData();
    // `source`: the program it was copied from, when known.
    void addTextItem(const QString &text, const QString &source = {});
    // Adds a text record made beforehand (a long text's off the UI thread:
    // nothing here costs in proportion to the text). False when the text is
    // empty or already in the history.
    bool addTextRecord(const ClipboardItem &record);
    void addImageFromPath(const QString &path, const QString &source = {});
    void pinSingleItem(const QString &text);
    void pinSingleItem(const RecordKey &key);
    // The forms taking texts encode them (in proportion to their length);
    // those taking keys cost the same for a text of megabytes as for a word.
    void pinMany(const QSet<QString> &texts, bool pinned);
    void pinMany(const QSet<RecordKey> &keys, bool pinned);
    void toggleTag(const QString &text, const QString &tag);
    void toggleTag(const RecordKey &key, const QString &tag);
    void tagMany(const QSet<QString> &texts, const QString &tag);
    void tagMany(const QSet<RecordKey> &keys, const QString &tag);
    void removeSingleItem(const QString &text);
    void removeSingleItem(const RecordKey &key);
    void removeMany(const QSet<QString> &texts);
    void removeMany(const QSet<RecordKey> &keys);
    void clearUnpinnedData();
    // Removes the unpinned records made before `cutoff` (a time form), with
    // their files.
    void forgetUnpinnedBefore(const QString &cutoff);
    void clearAllData();
    void clearDataBasedOnUserSelection(const QList<ItemsToDelete> &choices);
    void setOcrResult(const QString &path, const std::optional<QString> &text);

    // Deletes the image files whose deletion an earlier run stored but did
    // not carry out (it ended between the two); a file a record names is
    // kept. The future holds the files still to delete (their deletion
    // failed again): they are no files without a record either.
    QFuture<QStringList> finishFileDeletions();

    // Requests a write: 400 ms after the last request the list is written
    // (PersistedItemList::flushNow). dispose() writes a pending list at once.
    void saveItemsToStorage();

    // The key under which an unreadable stored list is kept, by time form.
    static QString backupKey(const QString &stamp);

private:
    QString ownedFile(const ClipboardItem &record) const override;
    // The candidate without the records beyond the cap, which are added to
    // `evicted`.
    ClipboardItems evictBeyondCap(const ClipboardItems &candidate, ClipboardItems *evicted) const;
    void addRecord(ClipboardItem record);
    void followCap();

    Cell<int> &m_maxUnpinned;
    Subscription m_capWatch;
};

} // namespace tavelo
