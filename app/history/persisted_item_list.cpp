#include "history/persisted_item_list.h"

#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <QCoroFuture>

#include <vector>

#include "core/logging.h"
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
    m_writeTimer.setInterval(kWriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, &PersistedItemList::flushNow);
}

PersistedItemList::~PersistedItemList()
{
    dispose(); // a no-op when the owning store has disposed already
}

QString PersistedItemList::backupKeyFor(const QString &listKey, const QString &stamp)
{
    return listKey + QStringLiteral(".unreadable.") + stamp;
}

QFuture<PersistedItemList::StoredList> PersistedItemList::readStored()
{
    return m_prefs.readUtf8ListThen<StoredList>(m_listKey, &PersistedItemList::parseStored);
}

// Runs on the preference store's worker thread: a long list is parsed in
// parallel slices, so loading it holds neither the UI thread nor one core.
PersistedItemList::StoredList PersistedItemList::parseStored(std::optional<QList<QByteArray>> list)
{
    StoredList stored;
    if (!list)
        return stored;
    stored.present = true;

    const qsizetype count = list->size();
    std::vector<std::optional<ClipboardItem>> parsed(static_cast<size_t>(count));
    constexpr qsizetype kSlice = 1024;
    const auto parseSlice = [&](qsizetype begin) {
        const qsizetype end = qMin(count, begin + kSlice);
        for (qsizetype i = begin; i < end; ++i)
            parsed[size_t(i)] = ClipboardItem::fromJsonUtf8(list->at(i));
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
    for (std::optional<ClipboardItem> &item : parsed) {
        if (!item || stored.texts.contains(item->text())) {
            ++stored.unreadable;
            continue;
        }
        stored.texts.insert(item->text());
        stored.items.append(std::move(*item));
    }
    if (stored.unreadable > 0) {
        stored.asFound.reserve(count);
        for (const QByteArray &json : *list)
            stored.asFound.append(QString::fromUtf8(json));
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
    const StoredList stored = co_await *m_pendingLoad;
    if (!self || m_loaded) // released meanwhile, or dispose() finished the load
        co_return;
    finishLoad(stored);
}

void PersistedItemList::finishLoad(const StoredList &stored)
{
    m_pendingLoad.reset();
    m_loading = false;
    m_loaded = true;

    if (!stored.present) {
        if (m_writeWanted)
            requestWrite();
        return;
    }

    if (stored.unreadable > 0) {
        const QString key = backupKeyFor(m_listKey, timeFormNow());
        m_prefs.setStringList(key, stored.asFound); // queued before any write of the list
        qCWarning(lcStore).noquote() << stored.unreadable << m_recordsName
                                     << "could not be read; the stored list was kept as" << key;
    }

    // Records added while the load was running are newer than all stored ones.
    ClipboardItems merged;
    merged.reserve(read().size() + stored.items.size());
    for (const ClipboardItem &item : read())
        if (!stored.texts.contains(item.text()))
            merged.append(item);
    const bool addedMeanwhile = !merged.isEmpty();
    merged.append(stored.items);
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
    m_writeTimer.start();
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
        QFuture<StoredList> load = m_pendingLoad ? *m_pendingLoad : readStored();
        load.waitForFinished();
        finishLoad(load.result());
    }
    flushNow();
}

} // namespace tavelo
