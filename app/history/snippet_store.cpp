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
    const QString trimmed = trimWhiteSpace(text);
    if (trimmed.isEmpty() || contains(trimmed))
        return false;
    const ClipboardItems &current = read();
    ClipboardItems next;
    next.reserve(current.size() + 1);
    next.append(ClipboardItem(trimmed, timeFormNow(), ClipboardItem::kTypeText));
    next.append(current);
    replace(std::move(next));
    scheduleSave();
    return true;
}

void SnippetStore::removeSnippet(const QString &text)
{
    ClipboardItems next = read();
    next.removeIf([&](const ClipboardItem &item) { return item.text() == text; });
    replace(std::move(next));
    scheduleSave();
}

void SnippetStore::scheduleSave()
{
    requestWrite();
}

} // namespace tavelo
