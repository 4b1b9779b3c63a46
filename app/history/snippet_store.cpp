/*
 * Keeps the snippets as a PersistedItemList, newest first and without duplicates. The overloads
 * that take a QString build a RecordKey and pass it to the RecordKey ones, which hand the change
 * to the base class.
 */
#include "history/snippet_store.h"

#include "history/copied_text.h"
#include "models/time_form.h"
#include "settings/preference_keys.h"

namespace tavelo {

SnippetStore::SnippetStore(PreferenceStore &prefs, QObject *parent)
    : PersistedItemList(prefs, prefkeys::kSnippets, QStringLiteral("snippets"), parent)
{
}

SnippetStore::~SnippetStore()
{
    dispose();
}

QString SnippetStore::backupKey(const QString &stamp)
{
    return backupKeyFor(prefkeys::kSnippets, stamp);
}

QCoro::Task<> SnippetStore::getData()
{
    return loadOnce();
}

bool SnippetStore::addSnippet(const QString &text)
{
    return addSnippet(RecordKey(trimWhiteSpace(text)));
}

bool SnippetStore::addSnippet(const RecordKey &trimmed)
{
    // A duplicate leaves the existing snippet where it is; it is not moved to the front.
    if (trimmed.size() == 0 || contains(trimmed))
        return false;
    const ClipboardItems &current = read();
    ClipboardItem snippet(trimmed, timeFormNow(), ClipboardItem::kTypeText);
    ClipboardItems next;
    next.reserve(current.size() + 1);
    next.append(snippet);
    next.append(current);
    // The base gets both the whole new list and what changed in it, so the two must agree.
    changeRecords(std::move(next), { .inserted = { snippet }, .updated = {}, .removed = {} });
    return true;
}

void SnippetStore::removeSnippet(const QString &text)
{
    // Nothing is trimmed here, unlike in addSnippet: the text must equal the stored one exactly.
    removeSnippet(RecordKey(text));
}

void SnippetStore::removeSnippet(const RecordKey &key)
{
    removeWhere([&](const ClipboardItem &item) { return item.hasKey(key); });
}

} // namespace tavelo
