#pragma once

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <QCoroTask>

#include <optional>

#include "core/cell.h"
#include "core/preference_store.h"
#include "models/clipboard_item.h"

namespace tavelo {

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
// - Stored records that cannot be read (or repeat a text) are skipped, and
//   the stored list as it was found is kept under a backup key first.
// - Writes are debounced: a burst of changes less than kWriteDelayMs apart
//   makes one write of the list as it then is; the records are serialised on
//   the preference store's worker thread.
// - dispose() carries out a pending write at once.
class PersistedItemList : public QObject, protected Cell<ClipboardItems> {
    Q_OBJECT
public:
    static constexpr int kWriteDelayMs = 400;

    ~PersistedItemList() override;

    using Cell<ClipboardItems>::read;
    using Cell<ClipboardItems>::watch;
    using Cell<ClipboardItems>::listen;
    using Cell<ClipboardItems>::narrow;

    bool loaded() const { return m_loaded; }
    bool hasPendingWrite() const { return m_writeTimer.isActive() || m_writeWanted; }
    const QString &listKey() const { return m_listKey; }
    // How many writes of the whole list were handed to the preference store
    // (for diagnostics and tests of the debounce).
    int writesStarted() const { return m_writesStarted; }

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

    void replace(ClipboardItems items) { write(std::move(items)); }
    void change(ClipboardItems items); // replace, then request a write
    bool contains(const QString &text) const;

    PreferenceStore &prefs() { return m_prefs; }

private:
    // The stored list as read and parsed on the worker thread.
    struct StoredList {
        bool present = false;   // the list key holds a list
        ClipboardItems items;   // the readable records, the first of each text
        QSet<QString> texts;    // their texts
        qsizetype unreadable = 0;
        QStringList asFound;    // the stored list, kept only when something was unreadable
    };
    static StoredList parseStored(std::optional<QList<QByteArray>> list);
    QFuture<StoredList> readStored();
    void finishLoad(const StoredList &stored);

    PreferenceStore &m_prefs;
    QString m_listKey;
    QString m_recordsName;
    QTimer m_writeTimer;
    bool m_writeWanted = false; // a write was asked for before the first load finished
    bool m_loading = false;
    bool m_loaded = false;
    int m_writesStarted = 0;
    std::optional<QFuture<StoredList>> m_pendingLoad;
};

} // namespace tavelo
