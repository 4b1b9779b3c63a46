/*
 * Carries out the changes to the clipboard history on top of the list that PersistedItemList
 * holds, loads and writes. An addition is checked for duplicates, put in front and cut to the cap
 * on unpinned records; pins, tags and recognised text go through updateEach, removals through
 * removeWhere. These paths end in changeRecords, which notes the touched records for the next
 * write, while a full clear replaces the list through change. Where an operation has a text and a
 * key overload, the text one forwards to the key one.
 */
#include "history/history_store.h"

#include <algorithm>

#include "models/time_form.h"
#include "settings/preference_keys.h"

namespace tavelo {

namespace {

// Takes the last path section up to its first ".png": "/x/2024-01-02T03:04:05.678.png" gives
// "2024-01-02T03:04:05.678". A name without ".png" comes back whole.
QString fileNameStamp(const QString &path)
{
    QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype png = name.indexOf(QStringLiteral(".png"));
    return png >= 0 ? name.left(png) : name;
}

} // namespace

HistoryStore::HistoryStore(PreferenceStore &prefs, Cell<int> &maxUnpinned, QObject *parent)
    : PersistedItemList(prefs, prefkeys::kHistory, QStringLiteral("history records"), parent)
    , m_maxUnpinned(maxUnpinned)
{
    // Without this watch a lower cap would evict only at the next addition.
    m_capWatch = m_maxUnpinned.watch([this](int) { followCap(); });
}

HistoryStore::~HistoryStore()
{
    // Must run here, not only in the base destructor: by then the virtual ownedFile would resolve
    // to the base version, which names no file, and the last write would lose track of the image
    // files.
    dispose();
}

QString HistoryStore::backupKey(const QString &stamp)
{
    return backupKeyFor(prefkeys::kHistory, stamp);
}

QCoro::Task<> HistoryStore::getData()
{
    // Returns at once when a load is already running or done, so a finished task does not prove
    // that the list is loaded.
    return loadOnce();
}

void HistoryStore::addTextItem(const QString &text, const QString &source)
{
    if (!text.isEmpty())
        addTextRecord(ClipboardItem(text, timeFormNow(), ClipboardItem::kTypeText).withSource(source));
}

bool HistoryStore::addTextRecord(const ClipboardItem &record)
{
    // A known text is left where it stands in the list, not moved to the front.
    if (record.textUtf8().isEmpty() || contains(record.key()))
        return false;
    addRecord(record);
    return true;
}

void HistoryStore::addImageFromPath(const QString &path, const QString &source)
{
    if (path.isEmpty() || contains(path))
        return;
    addRecord(ClipboardItem(path, fileNameStamp(path), ClipboardItem::kTypeImage).withSource(source));
}

void HistoryStore::addRecord(ClipboardItem record)
{
    const ClipboardItems &current = read();
    ClipboardItems candidate;
    candidate.reserve(current.size() + 1);
    candidate.append(record);
    candidate.append(current);
    RecordChanges changes;
    // The new record can also land in `removed`: with a cap of 0 it is evicted straight away. The
    // write applies insertions before removals, so its row does not stay behind.
    changes.inserted.append(std::move(record));
    ClipboardItems kept = evictBeyondCap(candidate, &changes.removed);
    changeRecords(std::move(kept), std::move(changes));
}

// A new cap evicts at once; raising it brings nothing back.
void HistoryStore::followCap()
{
    RecordChanges changes;
    ClipboardItems kept = evictBeyondCap(read(), &changes.removed);
    // Without an eviction the list is unchanged, so no write is requested.
    if (!changes.removed.isEmpty())
        changeRecords(std::move(kept), std::move(changes));
}

// Walks from the newest to the oldest, so the oldest unpinned records go first. Pinned ones
// neither count nor leave: with a cap of 2, the list U1, P, U2, U3 keeps U1, P, U2 and evicts U3.
// A cap of 0 or less evicts every unpinned record.
ClipboardItems HistoryStore::evictBeyondCap(const ClipboardItems &candidate, ClipboardItems *evicted) const
{
    ClipboardItems kept;
    kept.reserve(candidate.size());
    const int cap = maxUnpinned();
    int unpinned = 0;
    for (const ClipboardItem &item : candidate) {
        if (item.pinned()) {
            kept.append(item);
        } else if (unpinned < cap) {
            kept.append(item);
            ++unpinned;
        } else {
            evicted->append(item);
        }
    }
    return kept;
}

void HistoryStore::pinSingleItem(const QString &text)
{
    pinSingleItem(RecordKey(text));
}

void HistoryStore::pinSingleItem(const RecordKey &key)
{
    updateEach([&](const ClipboardItem &item) -> std::optional<ClipboardItem> {
        if (!item.hasKey(key))
            return std::nullopt;
        return item.withPinned(!item.pinned());
    });
}

void HistoryStore::pinMany(const QSet<QString> &texts, bool pinned)
{
    pinMany(recordKeysOf(texts), pinned);
}

void HistoryStore::pinMany(const QSet<RecordKey> &keys, bool pinned)
{
    updateEach([&](const ClipboardItem &item) -> std::optional<ClipboardItem> {
        if (!keys.contains(item.key()))
            return std::nullopt;
        return item.withPinned(pinned);
    });
}

void HistoryStore::toggleTag(const QString &text, const QString &tag)
{
    toggleTag(RecordKey(text), tag);
}

void HistoryStore::toggleTag(const RecordKey &key, const QString &tag)
{
    updateEach([&](const ClipboardItem &item) -> std::optional<ClipboardItem> {
        if (!item.hasKey(key))
            return std::nullopt;
        QStringList tags = item.tags();
        if (tags.contains(tag))
            tags.removeAll(tag);
        else
            tags.append(tag);
        return item.withTags(std::move(tags));
    });
}

void HistoryStore::tagMany(const QSet<QString> &texts, const QString &tag)
{
    tagMany(recordKeysOf(texts), tag);
}

void HistoryStore::tagMany(const QSet<RecordKey> &keys, const QString &tag)
{
    updateEach([&](const ClipboardItem &item) -> std::optional<ClipboardItem> {
        // A record that already has the tag is skipped, so it is neither tagged twice nor written
        // again.
        if (!keys.contains(item.key()) || item.tags().contains(tag))
            return std::nullopt;
        return item.withTags(item.tags() + QStringList { tag });
    });
}

QString HistoryStore::ownedFile(const ClipboardItem &record) const
{
    return record.isImage() ? record.text() : QString();
}

void HistoryStore::removeSingleItem(const QString &text)
{
    removeSingleItem(RecordKey(text));
}

void HistoryStore::removeSingleItem(const RecordKey &key)
{
    // The key is captured by value because, before the load has finished, removeWhere stores the
    // predicate and applies it later to the records the load brings.
    removeWhere([key](const ClipboardItem &item) { return item.hasKey(key); });
}

void HistoryStore::removeMany(const QSet<QString> &texts)
{
    removeMany(recordKeysOf(texts));
}

void HistoryStore::removeMany(const QSet<RecordKey> &keys)
{
    removeWhere([keys](const ClipboardItem &item) { return keys.contains(item.key()); });
}

void HistoryStore::clearUnpinnedData()
{
    removeWhere([](const ClipboardItem &item) { return !item.pinned(); });
}

void HistoryStore::forgetUnpinnedBefore(const QString &cutoff)
{
    // Times are compared as strings; a record made exactly at the cutoff stays.
    const auto expired = [cutoff](const ClipboardItem &item) { return !item.pinned() && item.createdAt() < cutoff; };
    if (std::any_of(read().cbegin(), read().cend(), expired)) // else no write
        removeWhere(expired);
}

// The whole list is written empty (the key then holds an empty list) in the
// same transaction that drops the backups.
void HistoryStore::clearAllData()
{
    // Only sets a flag and starts the write timer, so the empty list set next goes out in the same
    // flush.
    dropBackupsWithNextWrite();
    change(ClipboardItems());
}

void HistoryStore::clearDataBasedOnUserSelection(const QList<ItemsToDelete> &choices)
{
    const bool text = choices.contains(ItemsToDelete::text);
    const bool images = choices.contains(ItemsToDelete::images);
    const bool pinned = choices.contains(ItemsToDelete::pinned);

    if (text && images) {
        if (pinned)
            clearAllData();
        else
            clearUnpinnedData();
        return;
    }
    // `pinned` only widens a choice of text or images; chosen alone it removes nothing.
    if (!text && !images)
        return;

    if (text) {
        // Text entries go; pinned ones too when asked.
        removeWhere(
            [pinned](const ClipboardItem &item) { return pinned ? item.isText() : !item.isImage() && !item.pinned(); });
        return;
    }
    removeWhere(
        [pinned](const ClipboardItem &item) { return pinned ? item.isImage() : !item.isText() && !item.pinned(); });
}

void HistoryStore::setOcrResult(const QString &path, const std::optional<QString> &text)
{
    const QByteArray utf8 = path.toUtf8();
    updateEach([&](const ClipboardItem &item) -> std::optional<ClipboardItem> {
        if (!item.isImage() || !item.hasTextUtf8(utf8))
            return std::nullopt;
        // A missing result is stored as an empty text, with the same `true` as a recognised one.
        return item.withOcr(text.value_or(QString()), true);
    });
}

QFuture<QStringList> HistoryStore::finishFileDeletions()
{
    // Call this once the list is loaded: before that, read() has only records captured in this
    // run, and the files of stored images would be absent from `named`.
    QSet<QString> named;
    for (const ClipboardItem &item : read())
        if (item.isImage())
            named.insert(item.text());
    return prefs().deleteListedFiles(std::move(named));
}

void HistoryStore::saveItemsToStorage()
{
    requestWrite();
}

} // namespace tavelo
