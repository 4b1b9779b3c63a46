/*
 * Holds settings and view state as in-memory cells with their starting values. Nothing here reads
 * or writes the preference store.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QList>

#include <optional>

#include "models/enums.h"
#include "core/cell.h"

namespace tavelo {

// AppSettings spells out the same 5000, 310, 250 and 390 as literals, so a change here does not
// reach it.
inline constexpr int kDefaultMaxUnpinned = 5000;
inline constexpr double kDefaultCardWidth = 310.0;
inline constexpr double kMinCardWidth = 250.0;
inline constexpr double kMaxCardWidth = 390.0;

// The settings and the shared view state, one cell each, for the whole run.
struct SettingsCells {
    Cell<bool> darkMode{true}; // true = dark
    Cell<AccentColor> accentColor{AccentColor::blue};
    // The struct does not apply the width bounds; code that writes the cell has to keep within
    // them.
    Cell<double> cardWidth{kDefaultCardWidth};
    Cell<bool> sidebarCollapsed{false};
    Cell<int> maxUnpinned{kDefaultMaxUnpinned};
    Cell<bool> startPaused{false};
    Cell<bool> captureEnabled{true};
    Cell<bool> alwaysTrimCopiedText{false};
    Cell<bool> launchAtLogin{false};
    Cell<DesiredLayout> desiredLayout{DesiredLayout::grid};
    Cell<SortBy> sortOrder{SortBy::newest};
    // Shares its type with sortOrder, so the compiler does not notice if the two are swapped.
    Cell<SortBy> historyFilter{SortBy::all};
    Cell<int> viewIndex{0};
    Cell<std::optional<QString>> selectedTag{std::nullopt};
    Cell<QString> searchQuery{QString()};
    Cell<QSet<QString>> selectedItems{QSet<QString>()};
    Cell<std::optional<QString>> selectionAnchor{std::nullopt};
    Cell<QList<ItemsToDelete>> itemsToDelete{QList<ItemsToDelete>()};
};

} // namespace tavelo
