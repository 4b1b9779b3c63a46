#pragma once

#include <QList>
#include <QString>

#include "models/clipboard_item.h"
#include "models/enums.h"

namespace tavelo {

// An entry as the command line shows it: its position in the whole history
// (0 = newest), which `copy`, `delete` and `pin` take, in every view and
// search alike.
struct ListedEntry {
    qsizetype index = 0;
    ClipboardItem item;
};
using ListedEntries = QList<ListedEntry>;

// The history (newest first) under a view (all, pinned, images, text), at
// most `limit` entries (negative: all).
ListedEntries listEntries(const ClipboardItems &history, SortBy view, qsizetype limit);

// The entries the window's search finds for `query`, newest first: those
// whose searchable text (an image's recognised text, any other entry's
// text), lower-cased, contains the lower-cased query. Unlike the window, a
// search that finds nothing gives nothing.
ListedEntries searchEntries(const ClipboardItems &history, const QString &query);

// One line of plain output, without its line feed: the index right-aligned
// to `indexWidth`, the kind ("text" or "image") and the first line of the
// entry's text (an image's file path). With `columns` > 0 (a terminal of that
// width) the line is cut to fit, ending in "…", and control characters are
// shown as "?" so a copied escape sequence cannot drive the terminal; with 0
// (a pipe or file) the first line is written as it is.
QString plainEntryLine(const ListedEntry &entry, int indexWidth, int columns);

// The width of the widest index of `entries` (at least 1).
int indexWidthOf(const ListedEntries &entries);

} // namespace tavelo
