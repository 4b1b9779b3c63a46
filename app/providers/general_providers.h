/*
 * Holds settings and view state as independent cells, each starting at a default, so code can read
 * or watch one value without touching the rest. Loading and storing happen elsewhere. The derived
 * history list takes the view, sort order, tag and search query cells as inputs.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QList>

#include <optional>

#include "functions/enums.h"
#include "support/cell.h"

namespace tavelo {

inline constexpr int kDefaultMaxUnpinned = 5000;
// The bounds below are plain constants and the cell is not given them, so whoever writes a width
// has to apply them.
inline constexpr double kDefaultCardWidth = 310.0;
inline constexpr double kMinCardWidth = 250.0;
inline constexpr double kMaxCardWidth = 390.0;

// The settings and the shared view state, one cell each, for the whole run.
struct GeneralProviders {
    Cell<bool> themeProvider{true}; // true = dark
    Cell<AccentColor> accentColorProvider{AccentColor::blue};
    Cell<double> cardWidthProvider{kDefaultCardWidth};
    Cell<bool> sidebarCollapsedProvider{false};
    Cell<int> maxUnpinnedProvider{kDefaultMaxUnpinned};
    Cell<bool> startPausedProvider{false};
    Cell<bool> captureEnabledProvider{true};
    Cell<bool> alwaysTrimCopiedTextProvider{false};
    Cell<bool> launchAtLoginProvider{false};
    Cell<DesiredLayout> desiredLayoutProvider{DesiredLayout::grid};
    Cell<SortBy> sortingPriortyProvider{SortBy::newest};
    Cell<SortBy> selectedItemsToViewProvider{SortBy::all};
    Cell<int> pageIndexProvider{0};
    // nullopt means no tag is selected, which is distinct from an empty tag string.
    Cell<std::optional<QString>> selectedTagProvider{std::nullopt};
    Cell<QString> searchQueryProvider{QString()};
    Cell<QSet<QString>> selectedItemsProvider{QSet<QString>()};
    Cell<std::optional<QString>> selectionAnchorProvider{std::nullopt};
    Cell<QList<ItemsToDelete>> itemsToDeleteProvider{QList<ItemsToDelete>()};
};

} // namespace tavelo
