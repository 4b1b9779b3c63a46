#pragma once

#include <QCoroTask>

#include "history/persisted_item_list.h"

namespace tavelo {

// The user's snippets: texts kept for reuse, newest first, apart from the
// history (never evicted, captured or cleared with it). Stored under
// "tavelo.snippets.v1" with the load and write guarantees of PersistedItemList.
class SnippetStore : public PersistedItemList {
    Q_OBJECT
public:
    explicit SnippetStore(PreferenceStore &prefs, QObject *parent = nullptr);
    ~SnippetStore() override;

    // Loads the stored snippets (once per run; later calls return at once).
    QCoro::Task<> getData();
    // Saves the text without white space at both ends. False when that is
    // empty or already a snippet (compared exactly).
    bool addSnippet(const QString &text);
    // The same for a text already trimmed, as a key (trimmedTextKey): the
    // snippet shares its bytes, so nothing here costs in proportion to it.
    bool addSnippet(const RecordKey &trimmed);
    // Removes the snippet with exactly this text; a write follows either way.
    void removeSnippet(const QString &text);
    void removeSnippet(const RecordKey &key);

    static QString backupKey(const QString &stamp);
};

} // namespace tavelo
