/*
 * Keeps text snippets newest first and leaves loading, merging and delayed writing to the base
 * class. Adding and removing both build a new list, hand it to replace() and then request a write.
 */
#include "snippets_notifier.h"

#include "functions/copied_text.h"
#include "functions/time_form.h"
#include "preference_keys.h"

namespace tavelo {

SnippetsNotifier::SnippetsNotifier(PreferenceStore &prefs, QObject *parent)
    : PersistedItemList(prefs, prefkeys::kSnippets, {}, QStringLiteral("snippets"), parent)
{
}

SnippetsNotifier::~SnippetsNotifier()
{
    // Writes pending changes while this class's part of the object still exists; the base
    // destructor then finds nothing pending.
    dispose();
}

QString SnippetsNotifier::backupKey(const QString &stamp)
{
    return backupKeyFor(prefkeys::kSnippets, stamp);
}

QCoro::Task<> SnippetsNotifier::getData()
{
    return loadOnce();
}

bool SnippetsNotifier::addSnippet(const QString &text)
{
    const QString trimmed = trimWhiteSpace(text);
    // The check uses the trimmed text, so " hi " is refused when "hi" is already there.
    if (trimmed.isEmpty() || contains(trimmed))
        return false;
    const ClipboardItems &current = read();
    ClipboardItems next;
    next.reserve(current.size() + 1);
    next.append(ClipboardItem(trimmed, timeFormNow(), ClipboardItem::kTypeText));
    next.append(current);
    replace(std::move(next));
    _save();
    return true;
}

void SnippetsNotifier::removeSnippet(const QString &text)
{
    ClipboardItems next = read();
    // Edits a copy, so the current list stays intact until replace(). An unknown text removes
    // nothing but still requests a write.
    next.removeIf([&](const ClipboardItem &item) { return item.text() == text; });
    replace(std::move(next));
    _save();
}

void SnippetsNotifier::_save()
{
    requestWrite();
}

} // namespace tavelo
