/*
 * Keeps a record list in memory and mirrors it to the preferences. loadOnce() reads the stored
 * values, finishLoad() decodes them and merges in what was added meanwhile, and requestWrite()
 * starts a timer that ends in flushNow(). m_loaded gates writing: an earlier flush only sets
 * m_writeWanted, which finishLoad() turns into a new request. dispose() completes a pending load
 * and write while the caller waits.
 */
#include "persisted_item_list.h"

#include <QPointer>
#include <QSet>

#include <QCoroFuture>

#include <cstdio>

#include "functions/time_form.h"

namespace tavelo {

namespace {

// Lists are replaced whole, never edited, so "another list" is enough to tell.
bool sameList(const ClipboardItems &a, const ClipboardItems &b)
{
    // Compares the shared buffer and not the records, so it takes constant time, and equal records
    // in separate buffers count as a different list.
    return a.isSharedWith(b) && a.size() == b.size();
}

} // namespace

PersistedItemList::PersistedItemList(
    PreferenceStore &prefs, QString listKey, QStringList extraKeys, QString recordsName, QObject *parent)
    : QObject(parent)
    , Cell<ClipboardItems>(ClipboardItems(), sameList)
    , m_prefs(prefs)
    , m_listKey(std::move(listKey))
    , m_extraKeys(std::move(extraKeys))
    , m_recordsName(std::move(recordsName))
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(kWriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, &PersistedItemList::flushNow);
}

PersistedItemList::~PersistedItemList()
{
    dispose(); // a no-op when the owning store has disposed already
}

void PersistedItemList::applyLoadedValues(const QList<PrefValue> &) { }

QString PersistedItemList::backupKeyFor(const QString &listKey, const QString &stamp)
{
    return listKey + QStringLiteral(".unreadable.") + stamp;
}

QFuture<QList<PrefValue>> PersistedItemList::readStored()
{
    // The list key goes last, so finishLoad() finds the list at index m_extraKeys.size(): with two
    // extra keys, positions 0 and 1 hold the extras and 2 the list.
    return m_prefs.values(m_extraKeys + QStringList { m_listKey });
}

QCoro::Task<> PersistedItemList::loadOnce()
{
    if (m_loaded || m_loading)
        co_return;
    // Set before the read starts; a second call during the load returns at once and does not wait
    // for it.
    m_loading = true;
    // Kept in a member so that dispose() can wait for this same read and need not start another.
    m_pendingLoad = readStored();
    QPointer<PersistedItemList> self(this);
    const QList<PrefValue> stored = co_await *m_pendingLoad;
    if (!self || m_loaded) // released meanwhile, or dispose() finished the load
        co_return;
    finishLoad(stored);
}

void PersistedItemList::finishLoad(const QList<PrefValue> &stored)
{
    m_pendingLoad.reset();
    m_loading = false;
    m_loaded = true;

    applyLoadedValues(stored.mid(0, m_extraKeys.size()));

    const auto list = prefAs<QStringList>(stored.value(m_extraKeys.size()));
    // Without a stored list the records in memory stay as they are. A timer already running still
    // writes them; only a flush that was held back has to be requested again.
    if (!list.present()) {
        if (m_writeWanted)
            requestWrite();
        return;
    }

    ClipboardItems loaded;
    loaded.reserve(list.value.size());
    QSet<QString> loadedTexts;
    qsizetype unreadable = 0;
    for (const QString &json : list.value) {
        std::optional<ClipboardItem> item = ClipboardItem::fromJsonString(json);
        // A repeated text counts as unreadable too: the first record wins, and even one duplicate
        // causes a backup.
        if (!item || loadedTexts.contains(item->text())) {
            ++unreadable;
            continue;
        }
        loadedTexts.insert(item->text());
        loaded.append(*item);
    }
    if (unreadable > 0) {
        const QString key = backupKeyFor(m_listKey, timeFormNow());
        m_prefs.setStringList(key, list.value); // queued before any write of the list
        std::fprintf(stderr, "tavelo: %lld stored %s could not be read; the stored list was kept as \"%s\"\n",
            static_cast<long long>(unreadable), qPrintable(m_recordsName), qPrintable(key));
    }

    // Records added while the load was running are newer than all stored ones.
    ClipboardItems merged;
    merged.reserve(read().size() + loaded.size());
    // On equal texts the stored record wins and keeps its place: [C, B] in memory and [B, A]
    // stored give [C, B, A].
    for (const ClipboardItem &item : read())
        if (!loadedTexts.contains(item.text()))
            merged.append(item);
    // Must be taken before the stored records are appended; afterwards a plain load would look
    // like an addition and be written back.
    const bool addedMeanwhile = !merged.isEmpty();
    merged.append(loaded);
    replace(std::move(merged));
    if (addedMeanwhile || m_writeWanted)
        requestWrite();
}

bool PersistedItemList::contains(const QString &text) const
{
    for (const ClipboardItem &item : read())
        if (item.text() == text)
            return true;
    return false;
}

void PersistedItemList::change(ClipboardItems items)
{
    replace(std::move(items));
    requestWrite();
}

void PersistedItemList::requestWrite()
{
    // Starting a running timer restarts it, so a burst of changes ends in one write.
    m_writeTimer.start();
}

void PersistedItemList::flushNow()
{
    // dispose() calls this directly, so a running timer is stopped to avoid a second write.
    m_writeTimer.stop();
    if (!m_loaded) {
        // Writing now would replace a stored list not read yet.
        m_writeWanted = true;
        return;
    }
    m_writeWanted = false;
    // The list is shared with the worker thread (records are immutable), so
    // serialising and writing both happen off the UI thread.
    m_prefs.setStringListFrom(m_listKey, [items = read()] {
        QStringList out;
        out.reserve(items.size());
        for (const ClipboardItem &item : items)
            out.append(item.toJsonString());
        return out;
    });
    ++m_writesStarted;
}

void PersistedItemList::dispose()
{
    if (!hasPendingWrite())
        return;
    if (!m_loaded) {
        QFuture<QList<PrefValue>> load = m_pendingLoad ? *m_pendingLoad : readStored();
        load.waitForFinished();
        // This may start the timer again; the flushNow() below stops it and writes the merged
        // list. A loadOnce() still suspended then sees m_loaded and leaves.
        finishLoad(load.result());
    }
    flushNow();
}

} // namespace tavelo
