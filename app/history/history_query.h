#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <vector>

#include "history/search_text_index.h"
#include "models/clipboard_item.h"
#include "models/enums.h"

namespace tavelo {

// The four numbers of the sidebar, over the whole history.
struct SidebarCounts {
    int all = 0;
    int images = 0;
    int pinned = 0;
    int text = 0; // every record that is not an image
    bool operator==(const SidebarCounts &) const = default;
};

// A tag in use and the number of records that carry it.
struct TagCount {
    int count = 0;
    QString tag;
    bool operator==(const TagCount &) const = default;
};
using TagCounts = QList<TagCount>;

// Whether a view (pinned, images, text; the others keep all) keeps a record.
bool keptByView(const ClipboardItem &item, SortBy view);

SidebarCounts countHistory(const ClipboardItems &items);
// Ordered by tag, by UTF-16 code unit (capitals before small letters).
TagCounts countTags(const ClipboardItems &items);

// What the search looks in: an image's recognised text, any other record's text.
QAnyStringView historySearchText(const ClipboardItem &item);

// A search as typed, with "from:NAME" taken out: the entries copied from a
// program whose name contains NAME (any case), and the text to look for.
struct SourceFilteredQuery {
    QString source;
    QString text;
};
SourceFilteredQuery splitSourceFilter(const QString &query);

// What the search of the history view found, for the line that tells it.
struct HistorySearch {
    QString query; // as typed; empty: no search
    int searched = 0; // the records of the view the query was looked for in
    int matches = 0; // those that hold it

    // A search ran and found nothing, so the view shows every record unsearched.
    bool foundNothing() const { return !query.isEmpty() && searched > 0 && matches == 0; }
    // The words looked for in the texts (the query without its "from:"),
    // split once per search rather than on every paint of a card.
    QString textQuery;
    bool operator==(const HistorySearch &) const = default;
};

// The history as the grid shows it: filtered by view and tag, sorted, then
// searched ("from:NAME" keeps the entries copied from that program). A
// search that matches nothing leaves the view unsearched.
// Searching lower-cases (plain Unicode mapping, no locale) and looks for the
// query as a substring.
//
// Results are the same as computing from scratch, but the work is kept: the
// filtered and sorted order until the list or a filter or the sort changes,
// and each record's search key (search_text_index.h) until the record's text changes, so a
// keystroke costs one substring test per record in view.
class HistoryQuery {
public:
    HistoryQuery()
        : m_searchIndex(historySearchText)
    {
    }

    ClipboardItems run(
        const ClipboardItems &items, SortBy view, SortBy sort, const std::optional<QString> &tag, const QString &query);
    // What the last run's search found.
    const HistorySearch &lastSearch() const { return m_lastSearch; }

private:
    void order(const ClipboardItems &items, SortBy view, SortBy sort, const std::optional<QString> &tag);

    SearchTextIndex m_searchIndex;

    // The last filtered and sorted view and what it was made from.
    bool m_ordered = false;
    ClipboardItems m_orderedFrom;
    SortBy m_view = SortBy::all;
    SortBy m_sort = SortBy::all;
    std::optional<QString> m_tag;
    std::vector<qsizetype> m_order; // positions in m_orderedFrom
    ClipboardItems m_unsearched;
    std::vector<qsizetype> m_matches; // kept for its capacity
    HistorySearch m_lastSearch;
};

// The snippets as their screen shows them: newest first, then only those
// whose lower-cased text contains the lower-cased query (none may match).
class SnippetsQuery {
public:
    SnippetsQuery();

    ClipboardItems run(const ClipboardItems &snippets, const QString &query);

private:
    SearchTextIndex m_searchIndex;
};

} // namespace tavelo
