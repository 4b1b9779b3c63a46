#include "history/persisted_item_list.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <QCoroFuture>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/freed_memory.h"
#include "core/logging.h"
#include "history/storage_notice.h"
#include "models/time_form.h"

namespace tavelo {

namespace {

// Lists are replaced whole, never edited, so "another list" is enough to tell.
bool sameList(const ClipboardItems &a, const ClipboardItems &b)
{
    return a.isSharedWith(b) && a.size() == b.size();
}

} // namespace

PersistedItemList::PersistedItemList(PreferenceStore &prefs, QString listKey, QString recordsName, QObject *parent)
    : QObject(parent)
    , Cell<ClipboardItems>(ClipboardItems(), sameList)
    , m_prefs(prefs)
    , m_listKey(std::move(listKey))
    , m_recordsName(std::move(recordsName))
{
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, &PersistedItemList::flushNow);
    m_retryTimer.setSingleShot(true);
    m_loadRetryTimer.setSingleShot(true);
    setWriteTiming(m_timing);
    connect(&m_loadRetryTimer, &QTimer::timeout, this, [this] { loadOnce(); });
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (!m_writeTimer.isActive())
            flushNow();
    });
    m_prefs.writeProblem.watch(this, [this](const std::optional<WriteProblem> &) { publishNotSaved(); });
}

PersistedItemList::~PersistedItemList()
{
    dispose(); // a no-op when the owning store has disposed already
}

void PersistedItemList::setWriteTiming(WriteTiming timing)
{
    m_timing = timing;
    m_retryTimer.setInterval(m_timing.retry);
    m_loadRetryTimer.setInterval(m_timing.retry);
}

QString PersistedItemList::ownedFile(const ClipboardItem &) const
{
    return QString();
}

QString PersistedItemList::backupKeyFor(const QString &listKey, const QString &stamp)
{
    return listKey + QStringLiteral(".unreadable.") + stamp;
}

QFuture<PersistedItemList::StoredList> PersistedItemList::readStored()
{
    return m_prefs.withRecordLists<StoredList>(
        [key = m_listKey, name = m_recordsName](RecordLists &lists) { return loadAndTidy(lists, key, name); });
}

// Runs on the preference store's worker thread: reads the stored list and,
// when it holds unreadable records, duplicates or the positional layout,
// writes it back as the readable records, byte for byte, in one transaction
// (the unreadable ones kept under a backup key first).
PersistedItemList::StoredList PersistedItemList::loadAndTidy(
    RecordLists &lists, const QString &listKey, const QString &recordsName)
{
    const std::optional<StoredRecordList> found = lists.readList(listKey);
    if (!found)
        return {};
    if (found->readFailed) {
        StoredList failed;
        failed.readFailed = true;
        failed.readError = found->readError;
        return failed;
    }
    StoredList stored = parseStored(found->items);

    if (stored.unreadable > 0) {
        QStringList asFound;
        asFound.reserve(found->items.size());
        for (const QByteArray &json : found->items)
            asFound.append(QString::fromUtf8(json));
        const QString backup = backupKeyFor(listKey, timeFormNow());
        if (!lists.setValue(backup, asFound)) {
            // Not tidied without its copy: the unreadable rows stay where they
            // are (writes change only the rows of the records they name, and
            // the list is not rewritten whole) until a load can keep them.
            qCWarning(lcStore).noquote() << stored.unreadable << recordsName
                                         << "could not be read, and the stored list cannot be copied now; it is left"
                                         << "as it is";
            return stored;
        }
        qCWarning(lcStore).noquote() << stored.unreadable << recordsName
                                     << "could not be read; the stored list was kept as" << backup;
        pruneBackups(lists, listKey);
    }
    if (!found->positional && stored.unreadable == 0 && stored.duplicates == 0)
        return stored;

    const bool written = lists.edit(listKey, &recordId, [&](RecordListEditor &editor) {
        if (!editor.clear())
            return false;
        for (qsizetype i = 0; i < stored.items.size(); ++i)
            if (!editor.append(stored.items.at(i).text(), found->items.at(stored.storedAt.at(i))))
                return false;
        return true;
    });
    if (!written) {
        stored.tidyFailed = true;
        qCWarning(lcStore).noquote() << "the stored" << recordsName << "could not be rewritten in the current layout;"
                                     << "the next write will store the whole list";
    }
    return stored;
}

// The newest kBackupsKept backup keys of the list stay; older ones go.
void PersistedItemList::pruneBackups(RecordLists &lists, const QString &listKey)
{
    const QString prefix = backupKeyFor(listKey, QString());
    QStringList backups;
    for (const QString &key : lists.keys())
        if (key.startsWith(prefix))
            backups.append(key);
    backups.sort(); // the stamps sort by time
    for (qsizetype i = 0; i + kBackupsKept < backups.size(); ++i)
        lists.setValue(backups.at(i), std::monostate {});
}

QString PersistedItemList::recordId(const QByteArray &utf8)
{
    const std::optional<ClipboardItem> item = ClipboardItem::fromJsonUtf8(utf8);
    return item ? item->text() : QString();
}

// A long list is parsed in parallel slices, so loading it holds neither the
// UI thread nor one core.
PersistedItemList::StoredList PersistedItemList::parseStored(const QList<QByteArray> &list)
{
    StoredList stored;
    stored.present = true;

    const qsizetype count = list.size();
    std::vector<std::optional<ClipboardItem>> parsed(static_cast<size_t>(count));
    constexpr qsizetype kSlice = 1024;
    const auto parseSlice = [&](qsizetype begin) {
        const qsizetype end = qMin(count, begin + kSlice);
        for (qsizetype i = begin; i < end; ++i)
            parsed[size_t(i)] = ClipboardItem::fromJsonUtf8(list.at(i));
    };
    QList<qsizetype> slices;
    for (qsizetype begin = 0; begin < count; begin += kSlice)
        slices.append(begin);
    if (slices.size() > 1)
        QtConcurrent::blockingMap(slices, parseSlice);
    else
        for (qsizetype begin : slices)
            parseSlice(begin);

    stored.items.reserve(count);
    stored.texts.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        std::optional<ClipboardItem> &item = parsed[size_t(i)];
        if (!item) {
            ++stored.unreadable;
            continue;
        }
        if (stored.texts.contains(item->textUtf8())) {
            ++stored.duplicates;
            continue;
        }
        stored.texts.insert(item->textUtf8());
        stored.items.append(std::move(*item));
        stored.storedAt.append(i);
    }
    return stored;
}

QCoro::Task<> PersistedItemList::loadOnce()
{
    if (m_loaded || m_loading)
        co_return;
    m_loading = true;
    m_pendingLoad = readStored();
    QPointer<PersistedItemList> self(this);
    {
        const StoredList stored = co_await *m_pendingLoad;
        if (!self || m_loaded) // released meanwhile, or dispose() finished the load
            co_return;
        finishLoad(stored);
    }
    // The rows read, the parsers' buffers and the load's own lists are gone
    // now, much of them in the parsing threads' arenas.
    if (read().size() >= kTrimAfterLoadOf)
        returnFreedMemory();
}

void PersistedItemList::whenLoaded(QObject *context, std::function<void()> then)
{
    if (m_loaded) {
        then();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(this, &PersistedItemList::loadEnded, context, [once, then = std::move(then)](bool loaded) {
        if (!loaded)
            return;
        QObject::disconnect(*once);
        then();
    });
}

void PersistedItemList::finishLoad(const StoredList &stored)
{
    m_pendingLoad.reset();
    m_loading = false;
    if (stored.readFailed) {
        // The stored list is there but cannot be read now: nothing may be
        // written over it. What is captured stays in memory; load again later.
        m_loadFailure = stored.readError.isEmpty() ? QStringLiteral("%1 cannot be read").arg(m_prefs.filePath())
                                                   : stored.readError;
        reportStoreTrouble();
        m_loadRetryTimer.start();
        Q_EMIT loadEnded(false);
        return;
    }
    m_loaded = true;
    m_loadFailure.clear();
    // Told once the list below is in place.
    QTimer::singleShot(0, this, [this] { Q_EMIT loadEnded(true); });
    const QList<Removal> removedBeforeLoad = std::exchange(m_removedBeforeLoad, {});
    if (m_prefs.writeProblem.read()) {
        // Read from a file that cannot be written now: try until it can.
        setWriteFailing(true);
        reportStoreTrouble();
        m_retryTimer.start();
    }

    if (!stored.present) {
        if (m_writeWanted)
            requestWrite();
        return;
    }
    if (stored.tidyFailed)
        m_rewrite = true; // the store still holds the list as it was found

    // What was removed before the load goes from what it brought (a clear
    // while the store could not be read yet), files included; the whole
    // list is written then.
    ClipboardItems storedItems = stored.items;
    QSet<QByteArray> storedTexts = stored.texts;
    if (!removedBeforeLoad.isEmpty()) {
        ClipboardItems removed;
        storedItems = without(stored.items, removedBeforeLoad, &removed);
        for (const ClipboardItem &item : std::as_const(removed))
            storedTexts.remove(item.textUtf8());
        if (!removed.isEmpty()) {
            deleteFilesOf(removed);
            m_rewrite = true;
            m_writeWanted = true;
        }
    }

    // Records added while the load was running are newer than all stored
    // ones; their insertions are in the journal, and one whose text is
    // stored already is not inserted again.
    ClipboardItems merged;
    merged.reserve(read().size() + storedItems.size());
    bool storedWon = false;
    for (const ClipboardItem &item : read()) {
        if (storedTexts.contains(item.textUtf8()))
            storedWon = true;
        else
            merged.append(item);
    }
    // A record changed before the load whose stored twin won: the journal
    // would change the stored row to match the lost one, so write it all.
    if (storedWon && std::any_of(m_journal.cbegin(), m_journal.cend(), [](const RecordChanges &c) {
            return !c.updated.isEmpty() || !c.removed.isEmpty();
        }))
        m_rewrite = true;
    const bool addedMeanwhile = !merged.isEmpty();
    merged.append(storedItems);
    replace(std::move(merged));
    if (addedMeanwhile || m_writeWanted)
        requestWrite();
}

ClipboardItems PersistedItemList::without(
    const ClipboardItems &items, const QList<Removal> &removals, ClipboardItems *removed)
{
    ClipboardItems kept;
    kept.reserve(items.size());
    for (const ClipboardItem &item : items) {
        const bool drop
            = std::any_of(removals.cbegin(), removals.cend(), [&](const Removal &removal) { return removal(item); });
        if (drop)
            removed->append(item);
        else
            kept.append(item);
    }
    return kept;
}

bool PersistedItemList::contains(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    for (const ClipboardItem &item : read())
        if (item.hasTextUtf8(utf8))
            return true;
    return false;
}

bool PersistedItemList::contains(const RecordKey &key) const
{
    for (const ClipboardItem &item : read())
        if (item.hasKey(key))
            return true;
    return false;
}

void PersistedItemList::change(ClipboardItems items)
{
    QSet<QByteArray> staying;
    staying.reserve(items.size());
    for (const ClipboardItem &item : std::as_const(items))
        staying.insert(item.textUtf8());
    ClipboardItems removed;
    for (const ClipboardItem &item : read())
        if (!staying.contains(item.textUtf8()))
            removed.append(item);
    deleteFilesOf(removed);
    if (!m_loaded)
        m_removedBeforeLoad.append([staying](const ClipboardItem &item) { return !staying.contains(item.textUtf8()); });
    replace(std::move(items));
    if (!m_unwritten.isEmpty()) { // only those still in the list wait for a write
        QSet<RecordKey> kept;
        for (const ClipboardItem &item : read())
            if (m_unwritten.contains(item.key()))
                kept.insert(item.key());
        m_unwritten = std::move(kept);
        publishNotSaved();
    }
    m_rewrite = true;
    m_journal.clear();
    requestWrite();
}

void PersistedItemList::changeRecords(ClipboardItems items, RecordChanges changes)
{
    replace(std::move(items));
    for (const ClipboardItem &item : std::as_const(changes.inserted))
        m_unwritten.insert(item.key());
    for (const ClipboardItem &item : std::as_const(changes.removed))
        m_unwritten.remove(item.key());
    deleteFilesOf(changes.removed);
    if (!m_rewrite)
        m_journal.append(std::move(changes));
    publishNotSaved();
    requestWrite();
}

void PersistedItemList::updateEach(const std::function<std::optional<ClipboardItem>(const ClipboardItem &)> &update)
{
    ClipboardItems next = read();
    RecordChanges changes;
    for (ClipboardItem &item : next) {
        if (std::optional<ClipboardItem> changed = update(item)) {
            item = std::move(*changed);
            changes.updated.append(item);
        }
    }
    changeRecords(std::move(next), std::move(changes));
}

void PersistedItemList::removeWhere(Removal drop)
{
    ClipboardItems next;
    next.reserve(read().size());
    RecordChanges changes;
    for (const ClipboardItem &item : read()) {
        if (drop(item))
            changes.removed.append(item);
        else
            next.append(item);
    }
    if (!m_loaded)
        m_removedBeforeLoad.append(std::move(drop));
    changeRecords(std::move(next), std::move(changes));
}

void PersistedItemList::deleteFilesOf(const ClipboardItems &removed)
{
    for (const ClipboardItem &item : removed) {
        QString file = ownedFile(item);
        if (!file.isEmpty())
            m_filesToDelete.insert(std::move(file));
    }
}

void PersistedItemList::dropBackupsWithNextWrite()
{
    m_dropBackups = true;
    requestWrite();
}

// The debounce restarts with every change, but never beyond the deadline of
// the oldest change not yet written.
void PersistedItemList::requestWrite()
{
    const auto now = m_clock();
    if (!m_firstUnwritten)
        m_firstUnwritten = now;
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(m_timing.deadline - (now - *m_firstUnwritten));
    m_writeTimer.start(int(std::clamp<qint64>(left.count(), 0, m_timing.delay.count())));
}

void PersistedItemList::flushNow()
{
    m_writeTimer.stop();
    if (!m_loaded) {
        // Writing now would replace a stored list not read yet.
        m_writeWanted = true;
        return;
    }
    m_writeWanted = false;
    m_firstUnwritten.reset();
    // Records are immutable and shared with the worker thread, so
    // serialising and writing both happen off the UI thread.
    std::function<bool(RecordListEditor &)> edit;
    const bool wholeList = m_rewrite;
    QList<RecordChanges> journal;
    if (m_rewrite) {
        edit = [items = read()](RecordListEditor &editor) {
            if (!editor.clear())
                return false;
            for (const ClipboardItem &item : items)
                if (!editor.append(item.text(), item.toJsonUtf8()))
                    return false;
            return true;
        };
    } else {
        journal = std::move(m_journal);
        edit = [journal](RecordListEditor &editor) {
            for (const RecordChanges &changes : journal) {
                for (qsizetype i = changes.inserted.size() - 1; i >= 0; --i) // the oldest first
                    if (!editor.insertFront(changes.inserted.at(i).text(), changes.inserted.at(i).toJsonUtf8()))
                        return false;
                for (const ClipboardItem &item : changes.updated)
                    if (!editor.update(item.text(), item.toJsonUtf8()))
                        return false;
                for (const ClipboardItem &item : changes.removed)
                    if (!editor.remove(item.text()))
                        return false;
            }
            return true;
        };
    }
    m_rewrite = false;
    m_journal.clear();

    // The files of removed records are listed for deletion in the same
    // transaction as the removal; one that a record names again is kept.
    WriteExtras extras;
    extras.dropBackups = std::exchange(m_dropBackups, false);
    extras.files = std::exchange(m_filesToDelete, {});
    if (!extras.files.isEmpty())
        for (const ClipboardItem &item : read())
            extras.files.remove(ownedFile(item));
    m_filesInWrite.unite(extras.files);
    if (!extras.files.isEmpty() || extras.dropBackups) {
        edit = [records = std::move(edit), extras, backups = backupKeyFor(m_listKey, QString()),
                   store = m_prefs.filePath()](RecordListEditor &editor) {
            if (!records(editor))
                return false;
            for (const QString &file : extras.files)
                if (!editor.deleteFileAfterCommit(file))
                    return false;
            if (!extras.dropBackups)
                return true;
            editor.compactAfterCommit();
            if (!editor.removeKeysStartingWith(backups))
                return false;
            for (const QString &file : setAsideStoreFiles(store))
                if (!editor.deleteFileAfterCommit(file))
                    return false;
            return true;
        };
    }

    const int write = ++m_writesStarted;
    m_prefs.editRecordList(m_listKey, &recordId, std::move(edit))
        .then(this,
            [this, write, written = m_unwritten, journal = std::move(journal), wholeList, extras = std::move(extras)](
                bool ok) mutable { writeFinished(ok, write, written, std::move(journal), wholeList, extras); });
}

// A failed write leaves the stored list as it was before it (one
// transaction); the list in memory is kept and its changes are tried again:
// the same changes in front of those made since, or the whole list when a
// later write may have run on the store without them.
void PersistedItemList::writeFinished(bool ok, int write, const QSet<RecordKey> &written, QList<RecordChanges> journal,
    bool wholeList, const WriteExtras &extras)
{
    m_filesInWrite.subtract(extras.files);
    if (!ok) {
        m_filesToDelete.unite(extras.files);
        m_dropBackups = m_dropBackups || extras.dropBackups;
    }
    if (ok) {
        if (m_writeFailing)
            qCInfo(lcStore).noquote() << "the" << m_recordsName << "are written again";
        m_unwritten.subtract(written);
        m_troubleReported = false;
        setWriteFailing(false);
        return;
    }
    reportStoreTrouble();
    if (wholeList || write != m_writesStarted) {
        m_rewrite = true;
        m_journal.clear();
    } else if (!m_rewrite) {
        journal.append(std::move(m_journal));
        m_journal = std::move(journal);
    }
    setWriteFailing(true);
    m_retryTimer.start();
}

void PersistedItemList::setWriteFailing(bool failing)
{
    m_writeFailing = failing;
    publishNotSaved();
}

// Marks only while saving is in trouble: a record waiting for the debounce
// is not "not saved".
void PersistedItemList::publishNotSaved()
{
    const bool trouble = m_writeFailing || m_prefs.writeProblem.read().has_value();
    if (!trouble && m_notSavedKeys.isEmpty())
        return;
    m_notSavedKeys = trouble ? m_unwritten : QSet<RecordKey>();
    notSaved.write(textsOf(m_notSavedKeys)); // decodes only while saving is in trouble
}

// Once per trouble: the log and watchers of storeTrouble (the window's notice).
void PersistedItemList::reportStoreTrouble()
{
    if (m_troubleReported)
        return;
    m_troubleReported = true;
    const std::optional<WriteProblem> &problem = m_prefs.writeProblem.read();
    const QString message = problem
        ? QStringLiteral("The %1 cannot be saved now: %2. They are kept in memory and saved as soon as it can be "
                         "written.")
              .arg(m_recordsName, describeWriteProblem(*problem))
        : QStringLiteral("The %1 cannot be saved to %2 now; they are kept in memory and saved again later.")
              .arg(m_recordsName, m_prefs.filePath());
    qCWarning(lcStore).noquote() << message;
    Q_EMIT storeTrouble(message);
}

void PersistedItemList::dispose()
{
    m_retryTimer.stop();
    m_loadRetryTimer.stop();
    if (!hasPendingWrite() && !m_writeFailing)
        return;
    if (!m_loaded) {
        QFuture<StoredList> load = m_pendingLoad ? *m_pendingLoad : readStored();
        load.waitForFinished();
        finishLoad(load.result());
    }
    flushNow();
}

} // namespace tavelo
