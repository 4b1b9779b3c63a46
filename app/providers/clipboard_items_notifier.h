#pragma once

#include <QObject>
#include <QSet>
#include <QTimer>

#include <QCoroTask>

#include <optional>

#include "functions/enums.h"
#include "models/clipboard_item.h"
#include "support/cell.h"
#include "support/preference_store.h"

namespace tavelo {

// The clipboard history: the list of records (newest first), the cap on
// unpinned records, the image files of image records, and the stored copy of
// the list. Watch it like any cell; change it through the operations. Every
// change replaces the whole list and is written 400 ms after the last one.
//
// Nothing is lost across loads: the stored list is read once per run, and
// records captured before that read has finished are kept in front of it;
// no write happens before the first load has finished, so a slow load can
// never be overwritten by the few records captured meanwhile. Records that
// cannot be read are skipped, and the stored list as it was found is kept
// under a backup key before anything replaces it.
class ClipboardItemsNotifier : public QObject, protected Cell<ClipboardItems> {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 400;

    explicit ClipboardItemsNotifier(PreferenceStore &prefs, QObject *parent = nullptr);
    ~ClipboardItemsNotifier() override;

    using Cell<ClipboardItems>::read;
    using Cell<ClipboardItems>::watch;
    using Cell<ClipboardItems>::listen;
    using Cell<ClipboardItems>::narrow;

    int maxUnpinned() const { return m_cap; }
    bool loaded() const { return m_loaded; }
    bool hasPendingWrite() const { return m_writeTimer.isActive() || m_writeWanted; }
    int writesStarted() const { return m_writesStarted; } // for diagnostics and tests

    QCoro::Task<> getData();
    void addTextItem(const QString &text);
    void addImageFromPath(const QString &path);
    void setMaxUnpinned(int cap);
    void pinSingleItem(const QString &text);
    void pinMany(const QSet<QString> &texts, bool pinned);
    void toggleTag(const QString &text, const QString &tag);
    void tagMany(const QSet<QString> &texts, const QString &tag);
    void removeSingleItem(const QString &text);
    void removeMany(const QSet<QString> &texts);
    void clearUnpinnedData();
    void clearAllData();
    void clearDataBasedOnUserSelection(const QList<ItemsToDelete> &choices);
    void setOcrResult(const QString &path, const std::optional<QString> &text);

    // File deletions run in the background; every failure is ignored.
    static void deleteSingleImageFromStorage(const QString &path);
    void deleteAllImagesFromStorage(bool includePinned) const;

    void saveItemsToStorage();
    // Writes a pending list at once (also before the first load has finished).
    void dispose();

    // The key under which an unreadable stored list is kept, by time form.
    static QString backupKey(const QString &stamp);

private:
    void _flushToStorage();
    ClipboardItems _evictBeyondCap(const ClipboardItems &candidate) const;
    void addRecord(ClipboardItem record);
    void replace(ClipboardItems items);
    void change(ClipboardItems items); // replace, then request a write
    bool contains(const QString &text) const;
    void finishLoad(const QList<PrefValue> &stored);

    PreferenceStore &m_prefs;
    int m_cap;
    QTimer m_writeTimer;
    bool m_writeWanted = false; // a write was asked for before the first load finished
    bool m_loading = false;
    bool m_loaded = false;
    int m_writesStarted = 0;
    std::optional<QFuture<QList<PrefValue>>> m_pendingLoad;
};

} // namespace tavelo
