#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "models/clipboard_item.h"

namespace tavelo {

// The multi-selection of history cards: record texts and the anchor from
// which a Shift-click range extends.
struct CardSelection {
    QSet<QString> items;
    std::optional<QString> anchor;
    friend bool operator==(const CardSelection &, const CardSelection &) = default;
};

// A Ctrl- or Shift-click on the card of `clicked`. With `shift` and an anchor
// that, like the clicked record, is in `shown` (the list the history views
// show), every record between the two, both included, is added and the
// anchor stays. Otherwise the clicked record is toggled: added, it becomes
// the anchor; removed, the anchor is cleared.
CardSelection toggleCardSelection(const CardSelection &current, const ClipboardItems &shown, const QString &clicked,
                               bool shift);

} // namespace tavelo
