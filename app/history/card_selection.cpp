/*
 * Works out card selections as new values, leaving the input untouched: a click toggles one card
 * or, with shift, adds a range, and the summary tells how many are selected and whether they are
 * pinned.
 */
#include "history/card_selection.h"

#include <algorithm>

namespace tavelo {

namespace {
qsizetype positionOf(const ClipboardItems &shown, const RecordKey &key)
{
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (shown[i].hasKey(key))
            return i;
    return -1;
}
} // namespace

CardSelection toggleCardSelection(
    const CardSelection &current, const ClipboardItems &shown, const RecordKey &clicked, bool shift)
{
    if (shift && current.anchor) {
        const qsizetype a = positionOf(shown, *current.anchor);
        const qsizetype b = positionOf(shown, clicked);
        if (a >= 0 && b >= 0) {
            // The copy keeps the anchor, so later shift clicks start from the same card: anchor at
            // 4 and click at 1 add positions 1 to 4.
            CardSelection next = current;
            for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
                next.items.insert(shown[i].key());
            return next;
        }
    }
    CardSelection next = current;
    if (next.items.contains(clicked)) {
        next.items.remove(clicked);
        // Without an anchor, the next shift click acts as a plain toggle.
        next.anchor.reset();
    } else {
        next.items.insert(clicked);
        next.anchor = clicked;
    }
    return next;
}

SelectionSummary summarizeSelection(const QSet<RecordKey> &selection, const ClipboardItems &all)
{
    SelectionSummary summary;
    summary.count = int(selection.size());
    if (selection.isEmpty())
        return summary;
    int found = 0, pinned = 0;
    for (const ClipboardItem &item : all) {
        if (!selection.contains(item.key()))
            continue;
        ++found;
        if (item.pinned())
            ++pinned;
    }
    // Selected keys missing from all are left out here but not from count: three selected, two
    // found and both pinned gives count 3 and allPinned true.
    summary.allPinned = found > 0 && pinned == found;
    summary.anyPinned = pinned > 0;
    return summary;
}

} // namespace tavelo
