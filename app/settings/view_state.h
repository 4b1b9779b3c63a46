#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "core/cell.h"
#include "models/enums.h"
#include "models/record_key.h"

namespace tavelo {

// The view state shared by the screens for one run: the layout, order and
// filters of the history, the page shown, the search and the selection.
// Never stored.
struct ViewState {
    Cell<DesiredLayout> desiredLayout { DesiredLayout::grid };
    Cell<SortBy> sortOrder { SortBy::newest };
    Cell<SortBy> historyFilter { SortBy::all };
    Cell<int> viewIndex { 0 };
    Cell<std::optional<QString>> selectedTag { std::nullopt };
    Cell<QString> searchQuery { QString() };
    // The multi-selection: the records' keys (their texts), and the record a
    // Shift-click range extends from.
    Cell<QSet<RecordKey>> selectedItems { QSet<RecordKey>() };
    Cell<std::optional<RecordKey>> selectionAnchor { std::nullopt };
    Cell<QList<ItemsToDelete>> itemsToDelete { QList<ItemsToDelete>() };
    // Whether the window shows its sidebar (the toolbar's sidebar button).
    Cell<bool> sidebarShown { true };
};

} // namespace tavelo
