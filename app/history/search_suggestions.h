#pragma once

#include <QString>

#include <vector>

#include "history/search_text_index.h"
#include "models/clipboard_item.h"

namespace tavelo {

// What choosing a record in the search drop-down copies: an image's
// recognised text, trimmed (possibly empty); any other record's text as it is.
QString searchMatchKey(const ClipboardItem &item);
// What the drop-down shows for a record: the start of its match key, at most
// `length` code units (a text's own start, decoding only that), "Image" for
// an image without recognised text.
QString searchSuggestionLabel(const ClipboardItem &item, qsizetype length);

// The drop-down's rows: the records of the shown history whose match key
// contains the typed text, ignoring case (every record while nothing is
// typed), in list order. Lower-cased texts are kept from one list to the
// next (SearchTextIndex), so a keystroke costs one substring test per record.
class SearchSuggestions {
public:
    SearchSuggestions();

    // Positions in `items` of the matching records.
    const std::vector<qsizetype> &filter(const ClipboardItems &items, const QString &typed);
    // The same for a list that the history's search (HistoryQuery) made with
    // `typed` as its query: either every record matches (the search found
    // them) or none does (it found nothing and left the list unsearched), so
    // one record tells which, without a test per record.
    const std::vector<qsizetype> &filterSearched(const ClipboardItems &items, const QString &typed);

private:
    SearchTextIndex m_index;
    std::vector<qsizetype> m_rows;
};

} // namespace tavelo
