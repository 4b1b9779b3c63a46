/*
 * Prepares a list's texts for repeated substring tests that ignore case. keys turns each record
 * into a Key that views either the text itself, when that is ASCII, or a lower-cased copy held in
 * m_loweredByBuffer; the caller then tests each Key against one Needle with contains. Keys own
 * nothing, so they are good only until keys is called with another list.
 */
#include "history/search_text_index.h"

#include <optional>
#include <type_traits>

#include "core/substring_search.h"

namespace tavelo {

// The lowered form decides whether the needle is ASCII: the Kelvin sign, for one, lower-cases to a
// plain k.
SearchTextIndex::Needle::Needle(const QString &typed)
    : lowered(typed.toLower())
    , isAscii(QtPrivate::isAscii(lowered))
{
    if (isAscii)
        ascii = lowered.toLatin1();
}

bool SearchTextIndex::Key::contains(const Needle &needle, bool trimmed) const
{
    if (form != Form::asciiLatin1) {
        QStringView haystack(static_cast<const QChar *>(data), size);
        if (trimmed)
            haystack = haystack.trimmed();
        return form == Form::lowered ? containsSubstring(haystack, needle.lowered)
                                     : containsSubstringFoldingAscii(haystack, needle.lowered);
    }
    // An ASCII text does not hold a needle with anything else.
    if (!needle.isAscii)
        return needle.isEmpty();
    const QLatin1StringView haystack(static_cast<const char *>(data), size);
    return containsSubstringFoldingAscii(trimmed ? haystack.trimmed() : haystack, QLatin1StringView(needle.ascii));
}

namespace {

// The key of a text that is ASCII alone, viewing the text itself.
std::optional<SearchTextIndex::Key> asciiKey(QAnyStringView text)
{
    return text.visit([](auto view) -> std::optional<SearchTextIndex::Key> {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
            if (QtPrivate::isAscii(view))
                return SearchTextIndex::Key::ascii(view);
        } else {
            // ASCII bytes read the same in UTF-8 and Latin-1, so one view serves both.
            const QLatin1StringView bytes(view.data(), view.size());
            if (QtPrivate::isAscii(bytes))
                return SearchTextIndex::Key::ascii(bytes);
        }
        return std::nullopt;
    });
}

} // namespace

const QList<SearchTextIndex::Key> &SearchTextIndex::keys(const ClipboardItems &items)
{
    // While m_items shares the list, a writer has to detach to a new buffer, so the same buffer
    // and size mean the same records.
    if (m_built && items.isSharedWith(m_items) && items.size() == m_items.size())
        return m_keys;

    QHash<const void *, Lowered> loweredByBuffer;
    QList<Key> keys;
    keys.reserve(items.size());
    for (const ClipboardItem &item : items) {
        const QAnyStringView text = m_searchable(item);
        if (const std::optional<Key> ascii = asciiKey(text)) {
            keys.append(*ascii);
            continue;
        }
        const void *buffer = text.data();
        auto known = m_loweredByBuffer.constFind(buffer);
        // The byte length must match as well, since two views can start at one address and differ
        // in length.
        Lowered entry = known != m_loweredByBuffer.cend() && known->bytes == text.size_bytes()
            ? *known
            : Lowered { text.size_bytes(), text.toString().toLower() };
        keys.append(Key::lowered(entry.lowered));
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
