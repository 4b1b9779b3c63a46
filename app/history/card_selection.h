#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "models/clipboard_item.h"

namespace tavelo {

// The multi-selection of history cards: the records' keys and the anchor
// from which a Shift-click range extends.
struct CardSelection {
    QSet<RecordKey> items;
    std::optional<RecordKey> anchor;
    friend bool operator==(const CardSelection &, const CardSelection &) = default;
};

// A Ctrl- or Shift-click on the card of `clicked`. With `shift` and an anchor
// that, like the clicked record, is in `shown` (the list the history views
// show), every record between the two, both included, is added and the
// anchor stays. Otherwise the clicked record is toggled: added, it becomes
// the anchor; removed, the anchor is cleared.
CardSelection toggleCardSelection(
    const CardSelection &current, const ClipboardItems &shown, const RecordKey &clicked, bool shift);

// What the bulk actions need to know of a selection: n counts the keys
// (also those of no record any more); the records are looked up in the
// store's whole list, hidden ones included.
struct SelectionSummary {
    int count = 0;
    bool allPinned = false; // at least one selected record, every one pinned
    bool anyPinned = false;
};
SelectionSummary summarizeSelection(const QSet<RecordKey> &selection, const ClipboardItems &all);

} // namespace tavelo
