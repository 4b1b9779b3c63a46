#include "history/search_text_index.h"

#include "core/substring_search.h"

namespace tavelo {

bool SearchTextIndex::Key::contains(QStringView loweredNeedle, bool trimmed) const
{
    const QStringView haystack = trimmed ? QStringView(text).trimmed() : QStringView(text);
    return foldAscii ? containsSubstringFoldingAscii(haystack, loweredNeedle)
                     : containsSubstring(haystack, loweredNeedle);
}

const QList<SearchTextIndex::Key> &SearchTextIndex::keys(const ClipboardItems &items)
{
    if (m_built && items.isSharedWith(m_items) && items.size() == m_items.size())
        return m_keys;

    QHash<const QChar *, Lowered> loweredByBuffer;
    QList<Key> keys;
    keys.reserve(items.size());
    for (const ClipboardItem &item : items) {
        const QString &text = m_searchable(item);
        if (QtPrivate::isAscii(text)) {
            keys.append(Key { text, true });
            continue;
        }
        const QChar *buffer = text.constData();
        auto known = m_loweredByBuffer.constFind(buffer);
        Lowered entry = known != m_loweredByBuffer.cend() && known->size == text.size()
            ? *known
            : Lowered { text.size(), text.toLower() };
        keys.append(Key { entry.lowered, false });
        loweredByBuffer.insert(buffer, std::move(entry));
    }
    // The old list goes only now: until here it kept the old buffers alive.
    m_items = items;
    m_keys = std::move(keys);
    m_loweredByBuffer = std::move(loweredByBuffer);
    m_built = true;
    return m_keys;
}

} // namespace tavelo
