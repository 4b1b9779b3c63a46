#include "history/search_suggestions.h"

#include "core/substring_search.h"
#include "history/history_query.h"

namespace tavelo {

QString searchMatchKey(const ClipboardItem &item)
{
    return item.isImage() ? item.ocrText().trimmed() : item.text();
}

QString searchSuggestionLabel(const ClipboardItem &item, qsizetype length)
{
    if (!item.isImage())
        return item.textLeft(length);
    const QString key = searchMatchKey(item);
    return key.isEmpty() ? QStringLiteral("Image") : key.left(length);
}

SearchSuggestions::SearchSuggestions()
    : m_index(historySearchText) // the untrimmed key: an image's key is trimmed below
{
}

const std::vector<qsizetype> &SearchSuggestions::filter(const ClipboardItems &items, const QString &typed)
{
    m_rows.clear();
    m_rows.reserve(items.size());
    if (typed.isEmpty()) {
        for (qsizetype i = 0; i < items.size(); ++i)
            m_rows.push_back(i);
        return m_rows;
    }
    const SearchTextIndex::Needle needle(typed);
    const QList<SearchTextIndex::Key> &keys = m_index.keys(items);
    const ClipboardItem *data = items.constData();
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Lower-casing keeps white space, so the trimmed lower-cased text is
        // the lower-cased trimmed key.
        if (keys.at(i).contains(needle, data[i].isImage()))
            m_rows.push_back(i);
    }
    return m_rows;
}

const std::vector<qsizetype> &SearchSuggestions::filterSearched(const ClipboardItems &items, const QString &typed)
{
    const QString needle = typed.toLower();
    // An image's key is its trimmed text: a needle with white space at an end
    // may match the text but not the key, so those are tested one by one.
    const bool blankAtAnEnd = !typed.isEmpty() && (typed.front().isSpace() || typed.back().isSpace());
    if (typed.isEmpty() || items.isEmpty() || blankAtAnEnd)
        return filter(items, typed);
    m_rows.clear();
    if (!containsSubstring(historySearchText(items.front()).toString().toLower(), needle))
        return m_rows; // nothing was found
    m_rows.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        m_rows.push_back(i);
    return m_rows;
}

} // namespace tavelo
