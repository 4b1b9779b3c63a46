/*
 * Keeps the clipboard history in memory, newest first, and brings the stored list and the image
 * files in line with it. Edits alter a copy of the list and pass it to change(), which publishes
 * it and starts a delayed write of the whole list. getData() reads the stored list once, and
 * finishLoad() puts it below whatever was captured meanwhile; _flushToStorage() holds writes back
 * until then. A record is identified by its text, which for an image is the path of its file.
 */
#include "clipboard_items_notifier.h"

#include <QFile>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <cstdio>

#include "functions/time_form.h"
#include "general_providers.h"
#include "preference_keys.h"

namespace tavelo {

namespace {

// Tells the cell whether a value is new without comparing records: lists are the same only if they
// share one buffer. A copy that was detached by an edit counts as new even if its records are
// equal.
bool sameList(const ClipboardItems &a, const ClipboardItems &b)
{
    return a.isSharedWith(b) && a.size() == b.size();
}

// Takes the last path part up to the first ".png": "/x/a.png" gives "a", and a name without ".png"
// is returned whole.
QString fileNameStamp(const QString &path)
{
    QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype png = name.indexOf(QStringLiteral(".png"));
    return png >= 0 ? name.left(png) : name;
}

// Runs on a pool thread, so files may still exist when this returns. Failures are ignored, so a
// file already gone does no harm.
void deleteFiles(QStringList paths)
{
    if (paths.isEmpty())
        return;
    (void)QtConcurrent::run([paths = std::move(paths)] {
        for (const QString &path : paths)
            QFile::remove(path);
    });
}

} // namespace

ClipboardItemsNotifier::ClipboardItemsNotifier(PreferenceStore &prefs, QObject *parent)
    : QObject(parent), Cell<ClipboardItems>(ClipboardItems(), sameList), m_prefs(prefs),
      m_cap(kDefaultMaxUnpinned)
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(kWriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, &ClipboardItemsNotifier::_flushToStorage);
}

ClipboardItemsNotifier::~ClipboardItemsNotifier()
{
    dispose();
}

QString ClipboardItemsNotifier::backupKey(const QString &stamp)
{
    return prefkeys::kHistory + QStringLiteral(".unreadable.") + stamp;
}

QCoro::Task<> ClipboardItemsNotifier::getData()
{
    // The stored list is read once per run: after that this store is its only
    // writer, so the list in memory is always the newer one.
    if (m_loaded || m_loading)
        co_return;
    m_loading = true;
    // The future is kept in a member so that dispose() can wait for this same load instead of
    // starting another.
    m_pendingLoad = m_prefs.values({prefkeys::kMaxUnpinned, prefkeys::kHistory});
    QPointer<ClipboardItemsNotifier> self(this);
    const QList<PrefValue> stored = co_await *m_pendingLoad;
    // Without the second test, a load that dispose() finished during the wait would be merged
    // again.
    if (!self || m_loaded) // released meanwhile, or dispose() finished the load
        co_return;
    finishLoad(stored);
}

void ClipboardItemsNotifier::finishLoad(const QList<PrefValue> &stored)
{
    m_pendingLoad.reset();
    m_loading = false;
    m_loaded = true;

    // The values come in the order of the requested keys: the cap at 0, the history at 1. Without
    // a stored cap the default stays.
    if (const auto cap = prefAs<qint64>(stored.value(0)); cap.present())
        m_cap = static_cast<int>(cap.value);

    const auto list = prefAs<QStringList>(stored.value(1));
    if (!list.present()) {
        // There is nothing to merge, but a write held back during the load can now go ahead.
        if (m_writeWanted)
            saveItemsToStorage();
        return;
    }

    ClipboardItems loaded;
    loaded.reserve(list.value.size());
    QSet<QString> loadedTexts;
    qsizetype unreadable = 0;
    for (const QString &json : list.value) {
        std::optional<ClipboardItem> item = ClipboardItem::fromJsonString(json);
        // A repeated text counts as unreadable too, since texts identify records; the first, newer
        // one wins. Of five stored records with one broken and one repeated, three are loaded, the
        // count is 2, and all five go to the backup.
        if (!item || loadedTexts.contains(item->text())) {
            ++unreadable;
            continue;
        }
        loadedTexts.insert(item->text());
        loaded.append(*item);
    }
    if (unreadable > 0) {
        const QString key = backupKey(timeFormNow());
        m_prefs.setStringList(key, list.value); // queued before any write of the list
        std::fprintf(stderr, "tavelo: %lld stored history records could not be read; the stored list was kept as \"%s\"\n",
                     static_cast<long long>(unreadable), qPrintable(key));
    }

    // Records captured while the load was running are newer than all stored ones.
    ClipboardItems merged;
    // A text that is both stored and newly captured keeps its stored record, with its pin and
    // tags. With C and A captured during the load and B, A stored, the result is C, B, A.
    merged.reserve(read().size() + loaded.size());
    for (const ClipboardItem &item : read())
        if (!loadedTexts.contains(item.text()))
            merged.append(item);
    // Taken before the stored records are appended, as afterwards the list no longer tells whether
    // anything new came in.
    const bool capturedMeanwhile = !merged.isEmpty();
    merged.append(loaded);
    replace(std::move(merged));
    if (capturedMeanwhile || m_writeWanted)
        saveItemsToStorage();
}

bool ClipboardItemsNotifier::contains(const QString &text) const
{
    for (const ClipboardItem &item : read())
        if (item.text() == text)
            return true;
    return false;
}

void ClipboardItemsNotifier::addTextItem(const QString &text)
{
    // A text already present is left where it is, not moved to the top.
    if (text.isEmpty() || contains(text))
        return;
    addRecord(ClipboardItem(text, timeFormNow(), ClipboardItem::kTypeText));
}

void ClipboardItemsNotifier::addImageFromPath(const QString &path)
{
    if (path.isEmpty() || contains(path))
        return;
    // The time comes from the file name, which the capture code builds from the time of the clip.
    addRecord(ClipboardItem(path, fileNameStamp(path), ClipboardItem::kTypeImage));
}

void ClipboardItemsNotifier::addRecord(ClipboardItem record)
{
    const ClipboardItems &current = read();
    ClipboardItems candidate;
    candidate.reserve(current.size() + 1);
    // The new record goes first: the list is kept newest first, and eviction drops from the far
    // end.
    candidate.append(std::move(record));
    candidate.append(current);
    change(_evictBeyondCap(candidate));
}

void ClipboardItemsNotifier::setMaxUnpinned(int cap)
{
    m_cap = cap;
    change(_evictBeyondCap(read()));
}

// Keeps all pinned records and the first m_cap unpinned ones. With a cap of 2 and D, C (pinned),
// B, A, it keeps D, C and B and drops A. The files of evicted images are deleted here, so the
// result must be published; a cap of 0 or less drops every unpinned record.
ClipboardItems ClipboardItemsNotifier::_evictBeyondCap(const ClipboardItems &candidate) const
{
    ClipboardItems kept;
    kept.reserve(candidate.size());
    QStringList evictedFiles;
    int unpinned = 0;
    for (const ClipboardItem &item : candidate) {
        if (item.pinned()) {
            kept.append(item);
        } else if (unpinned < m_cap) {
            kept.append(item);
            ++unpinned;
        } else if (item.isImage()) {
            evictedFiles.append(item.text());
        }
    }
    deleteFiles(std::move(evictedFiles));
    return kept;
}

void ClipboardItemsNotifier::pinSingleItem(const QString &text)
{
    ClipboardItems next = read();
    // The copy shares its buffer with the published list until this loop detaches it, so readers
    // of the old list see no half-made edit.
    for (ClipboardItem &item : next)
        if (item.text() == text)
            item = item.withPinned(!item.pinned());
    change(std::move(next));
}

void ClipboardItemsNotifier::pinMany(const QSet<QString> &texts, bool pinned)
{
    ClipboardItems next = read();
    // Sets the pin rather than toggling it, so a mixed selection ends up uniform.
    for (ClipboardItem &item : next)
        if (texts.contains(item.text()))
            item = item.withPinned(pinned);
    change(std::move(next));
}

void ClipboardItemsNotifier::toggleTag(const QString &text, const QString &tag)
{
    ClipboardItems next = read();
    for (ClipboardItem &item : next) {
        if (item.text() != text)
            continue;
        QStringList tags = item.tags();
        if (tags.contains(tag))
            tags.removeAll(tag);
        else
            tags.append(tag);
        item = item.withTags(std::move(tags));
    }
    change(std::move(next));
}

void ClipboardItemsNotifier::tagMany(const QSet<QString> &texts, const QString &tag)
{
    ClipboardItems next = read();
    // Only adds: unlike toggleTag(), it leaves records that already carry the tag as they are.
    for (ClipboardItem &item : next)
        if (texts.contains(item.text()) && !item.tags().contains(tag))
            item = item.withTags(item.tags() + QStringList{tag});
    change(std::move(next));
}

// Removes the record only. An image's file stays until deleteSingleImageFromStorage() is called,
// whereas removeMany() deletes the files itself.
void ClipboardItemsNotifier::removeSingleItem(const QString &text)
{
    ClipboardItems next = read();
    next.removeIf([&](const ClipboardItem &item) { return item.text() == text; });
    change(std::move(next));
}

void ClipboardItemsNotifier::removeMany(const QSet<QString> &texts)
{
    // The paths are gathered first, because they are known only from the records about to go.
    QStringList files;
    for (const ClipboardItem &item : read())
        if (item.isImage() && texts.contains(item.text()))
            files.append(item.text());
    deleteFiles(std::move(files));
    ClipboardItems next = read();
    next.removeIf([&](const ClipboardItem &item) { return texts.contains(item.text()); });
    change(std::move(next));
}

void ClipboardItemsNotifier::clearUnpinnedData()
{
    // Must come before change(), since it finds the files through the current list.
    deleteAllImagesFromStorage(false);
    ClipboardItems next = read();
    next.removeIf([](const ClipboardItem &item) { return !item.pinned(); });
    change(std::move(next));
}

void ClipboardItemsNotifier::clearAllData()
{
    // The stored history is removed without waiting for the write delay; change() then schedules a
    // write of the empty list.
    m_prefs.remove(prefkeys::kHistory);
    deleteAllImagesFromStorage(true);
    change(ClipboardItems());
}

void ClipboardItemsNotifier::clearDataBasedOnUserSelection(const QList<ItemsToDelete> &choices)
{
    const bool text = choices.contains(ItemsToDelete::text);
    const bool images = choices.contains(ItemsToDelete::images);
    const bool pinned = choices.contains(ItemsToDelete::pinned);

    // Both kinds together amount to a full clear, with or without the pinned records. Pinned only
    // widens a choice of text or images; chosen alone, it reaches the return below and deletes
    // nothing.
    if (text && images) {
        if (pinned)
            clearAllData();
        else
            clearUnpinnedData();
        return;
    }
    if (!text && !images)
        return;

    QStringList files;
    ClipboardItems next = read();
    if (text) {
        // Text entries go; pinned ones too when asked.
        next.removeIf([&](const ClipboardItem &item) {
            return pinned ? item.type() == ClipboardItem::kTypeText : !item.isImage() && !item.pinned();
        });
    } else {
        for (const ClipboardItem &item : read())
            if (item.isImage() && (pinned || !item.pinned()))
                files.append(item.text());
        next.removeIf([&](const ClipboardItem &item) {
            return pinned ? item.isImage() : item.type() != ClipboardItem::kTypeText && !item.pinned();
        });
    }
    deleteFiles(std::move(files));
    change(std::move(next));
}

void ClipboardItemsNotifier::setOcrResult(const QString &path, const std::optional<QString> &text)
{
    ClipboardItems next = read();
    for (ClipboardItem &item : next)
        if (item.isImage() && item.text() == path)
            item = item.withOcr(text.value_or(QString()), true);
    change(std::move(next));
}

void ClipboardItemsNotifier::deleteSingleImageFromStorage(const QString &path)
{
    deleteFiles({path});
}

void ClipboardItemsNotifier::deleteAllImagesFromStorage(bool includePinned) const
{
    QStringList files;
    for (const ClipboardItem &item : read())
        if (item.isImage() && (includePinned || !item.pinned()))
            files.append(item.text());
    deleteFiles(std::move(files));
}

// Publishes without scheduling a write, so a plain load does not write back what it just read;
// edits go through change().
void ClipboardItemsNotifier::replace(ClipboardItems items)
{
    write(std::move(items));
}

void ClipboardItemsNotifier::change(ClipboardItems items)
{
    replace(std::move(items));
    saveItemsToStorage();
}

void ClipboardItemsNotifier::saveItemsToStorage()
{
    // Starting a running timer restarts it, so a burst of edits leads to one write, kWriteDelayMs
    // after the last.
    m_writeTimer.start();
}

void ClipboardItemsNotifier::_flushToStorage()
{
    // dispose() also calls this directly, and a timer left running would write the same list a
    // second time.
    m_writeTimer.stop();
    if (!m_loaded) {
        // Writing now would replace a stored history not read yet.
        m_writeWanted = true;
        return;
    }
    m_writeWanted = false;
    ++m_writesStarted;
    // The list is shared with the worker thread (records are immutable), so
    // serialising and writing both happen off the UI thread.
    m_prefs.setStringListFrom(prefkeys::kHistory, [items = read()] {
        QStringList out;
        out.reserve(items.size());
        for (const ClipboardItem &item : items)
            out.append(item.toJsonString());
        return out;
    });
}

void ClipboardItemsNotifier::dispose()
{
    // With nothing pending this returns at once, so the destructor can follow an earlier
    // flushStores() at little cost.
    if (!hasPendingWrite())
        return;
    if (!m_loaded) {
        // Load first, so the stored history is merged rather than replaced.
        QFuture<QList<PrefValue>> load =
            m_pendingLoad ? *m_pendingLoad : m_prefs.values({prefkeys::kMaxUnpinned, prefkeys::kHistory});
        // Blocks the calling thread until the stored list is there. The suspended getData() later
        // sees m_loaded and does nothing more.
        load.waitForFinished();
        finishLoad(load.result());
    }
    // Hands the list over now: at quit the delay timer may never fire.
    _flushToStorage();
}

} // namespace tavelo
