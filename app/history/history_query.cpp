/*
 * Computes the lists and numbers the screens show from the store's records. The history query
 * works on positions in the list: order() filters and sorts them and keeps the result while its
 * inputs stay the same, and run() then narrows it by source and text. The snippets query uses the
 * same sort and the same kind of index but sorts afresh on each run, and it returns an empty list
 * when nothing matches.
 */
#include "history/history_query.h"

#include <QRegularExpression>

#include <QMap>

#include <algorithm>
#include <numeric>

#include "core/substring_search.h"

namespace tavelo {

namespace {

// Stable sort of positions by createdAt (character by character). The store
// keeps its list newest first, so the usual cases need no sorting at all
// ("newest") or one reversal ("oldest").
void sortByCreatedAt(std::vector<qsizetype> &order, const ClipboardItem *items, bool newestFirst)
{
    // A strict comparison: records of equal time count as being in order, which the sorted checks
    // and the stable sort rely on.
    const auto before = [items, newestFirst](qsizetype a, qsizetype b) {
        return newestFirst ? ClipboardItem::compareCreatedAt(items[b], items[a]) < 0
                           : ClipboardItem::compareCreatedAt(items[a], items[b]) < 0;
    };
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    if (std::is_sorted(order.rbegin(), order.rend(), before)) {
        // Reversed, then each run of equal times put back in its first order.
        std::reverse(order.begin(), order.end());
        // Positions 0 to 3 with times 3, 2, 2, 1, wanted oldest first, reverse to 3, 2, 1, 0. The
        // two records of time 2 are then swapped back, giving 3, 1, 2, 0, just as a stable sort
        // would.
        for (auto run = order.begin(); run != order.end();) {
            auto end = std::next(run);
            while (end != order.end() && ClipboardItem::compareCreatedAt(items[*end], items[*run]) == 0)
                ++end;
            std::reverse(run, end);
            run = end;
        }
        return;
    }
    std::stable_sort(order.begin(), order.end(), before);
}

void sortPositions(std::vector<qsizetype> &order, const ClipboardItem *items, SortBy sort)
{
    switch (sort) {
    case SortBy::newest:
        sortByCreatedAt(order, items, true);
        return;
    case SortBy::oldest:
        sortByCreatedAt(order, items, false);
        return;
    case SortBy::pinned:
        // Pinned records move to the front and both groups keep their inner order. Nothing is
        // dropped here, unlike in keptByView.
        std::stable_partition(order.begin(), order.end(), [items](qsizetype i) { return items[i].pinned(); });
        return;
    case SortBy::images:
        std::stable_partition(order.begin(), order.end(), [items](qsizetype i) { return items[i].isImage(); });
        return;
    case SortBy::text:
        std::stable_partition(order.begin(), order.end(), [items](qsizetype i) { return items[i].isText(); });
        return;
    case SortBy::all:
        return;
    }
}

QAnyStringView snippetSearchText(const ClipboardItem &item)
{
    return QUtf8StringView(item.textUtf8());
}

} // namespace

bool keptByView(const ClipboardItem &item, SortBy view)
{
    switch (view) {
    case SortBy::pinned:
        return item.pinned();
    case SortBy::images:
        return item.isImage();
    case SortBy::text:
        return item.isText();
    case SortBy::all:
    case SortBy::newest:
    case SortBy::oldest:
        return true;
    }
    return true;
}

SidebarCounts countHistory(const ClipboardItems &items)
{
    // Images and text add up to all, while pinned cuts across both.
    SidebarCounts counts;
    counts.all = static_cast<int>(items.size());
    for (const ClipboardItem &item : items) {
        if (item.isImage())
            ++counts.images;
        else
            ++counts.text;
        if (item.pinned())
            ++counts.pinned;
    }
    return counts;
}

TagCounts countTags(const ClipboardItems &items)
{
    // The map's key order is what puts the result in order of tag; no separate sort follows.
    QMap<QString, int> counts; // QString's < compares UTF-16 code units
    for (const ClipboardItem &item : items)
        for (const QString &tag : item.tags())
            ++counts[tag];
    TagCounts out;
    out.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.append(TagCount { it.value(), it.key() });
    return out;
}

QAnyStringView historySearchText(const ClipboardItem &item)
{
    if (item.isImage())
        return item.ocrText();
    return QUtf8StringView(item.textUtf8());
}

void HistoryQuery::order(const ClipboardItems &items, SortBy view, SortBy sort, const std::optional<QString> &tag)
{
    // The sharing test compares buffers, not records, so an unchanged list is recognised at the
    // same small cost whatever its length.
    if (m_ordered && items.isSharedWith(m_orderedFrom) && items.size() == m_orderedFrom.size() && view == m_view
        && sort == m_sort && tag == m_tag)
        return;

    const ClipboardItem *data = items.constData();
    m_order.clear();
    m_order.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        if (keptByView(data[i], view) && (!tag || data[i].tags().contains(*tag)))
            m_order.push_back(i);
    sortPositions(m_order, data, sort);

    // Every record in the store's order (the usual view): the view is the
    // store's list itself, not a copy of it.
    if (qsizetype(m_order.size()) == items.size() && std::is_sorted(m_order.begin(), m_order.end())) {
        m_unsearched = items;
    } else {
        m_unsearched.clear();
        m_unsearched.reserve(qsizetype(m_order.size()));
        for (qsizetype i : m_order)
            m_unsearched.append(data[i]);
    }

    m_ordered = true;
    // This copy shares the list's buffer and so forces a later change to the caller's list into a
    // new one. Without it, a list changed in place would still look unchanged to the check at the
    // top, and old positions would be used on new records.
    m_orderedFrom = items;
    m_view = view;
    m_sort = sort;
    m_tag = tag;
}

SourceFilteredQuery splitSourceFilter(const QString &query)
{
    // The filter must start the query or follow white space, so "xfrom:a" is plain text. Only the
    // first filter is taken out; a second one stays in the text.
    static const QRegularExpression from(
        QStringLiteral("(?:^|\\s)from:(\\S+)"), QRegularExpression::CaseInsensitiveOption);
    SourceFilteredQuery split;
    const QRegularExpressionMatch match = from.match(query);
    if (!match.hasMatch()) {
        split.text = query;
        return split;
    }
    split.source = match.captured(1);
    // For "from:term log" the source is "term" and the text "log". The space put in keeps the
    // words on either side of the filter from running together.
    split.text = (query.left(match.capturedStart()) + QLatin1Char(' ') + query.mid(match.capturedEnd())).trimmed();
    return split;
}

ClipboardItems HistoryQuery::run(
    const ClipboardItems &items, SortBy view, SortBy sort, const std::optional<QString> &tag, const QString &query)
{
    order(items, view, sort, tag);
    const SourceFilteredQuery split = splitSourceFilter(query);
    // Set before the early return, so that a run without a search does not leave the counts of an
    // earlier one.
    m_lastSearch = HistorySearch { query, 0, 0, split.text };
    if (query.isEmpty() || m_order.empty())
        return m_unsearched;

    const SearchTextIndex::Needle needle(split.text);
    // Keys are asked for the whole list, not the filtered view, so a position from m_order indexes
    // keys and records alike. With only a source to look for, the index is not consulted at all.
    const QList<SearchTextIndex::Key> *keys = needle.isEmpty() ? nullptr : &m_searchIndex.keys(items);
    const ClipboardItem *data = items.constData();
    m_matches.clear();
    for (qsizetype i : m_order) {
        if (!split.source.isEmpty() && !data[i].source().contains(split.source, Qt::CaseInsensitive))
            continue;
        if (!keys || keys->at(i).contains(needle))
            m_matches.push_back(i);
    }
    // Counts the whole view, including records the source filter passed over, so a source that
    // fits no record also reads as a search that found nothing.
    m_lastSearch.searched = int(m_order.size());
    m_lastSearch.matches = int(m_matches.size());
    // Nothing found: the view stays as it was rather than going blank.
    if (m_matches.empty())
        return m_unsearched;
    ClipboardItems found;
    found.reserve(qsizetype(m_matches.size()));
    for (qsizetype i : m_matches)
        found.append(data[i]);
    return found;
}

SnippetsQuery::SnippetsQuery()
    : m_searchIndex(snippetSearchText)
{
}

ClipboardItems SnippetsQuery::run(const ClipboardItems &snippets, const QString &query)
{
    std::vector<qsizetype> order(snippets.size());
    // Positions are sorted instead of records, because the search keys are looked up by a
    // snippet's place in the original list.
    std::iota(order.begin(), order.end(), qsizetype(0));
    sortByCreatedAt(order, snippets.constData(), true);

    const SearchTextIndex::Needle needle(query);
    const QList<SearchTextIndex::Key> *keys = needle.isEmpty() ? nullptr : &m_searchIndex.keys(snippets);
    ClipboardItems out;
    out.reserve(qsizetype(order.size()));
    for (qsizetype i : order)
        if (!keys || keys->at(i).contains(needle))
            out.append(snippets.at(i));
    return out;
}

} // namespace tavelo
