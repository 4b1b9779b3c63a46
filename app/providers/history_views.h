#pragma once

#include <memory>

#include "general_providers.h"
#include "history_query.h"

namespace tavelo {

class ClipboardItemsNotifier;
class SnippetsNotifier;

// The derived cells over the history and the snippets. Each recomputes when
// one of its inputs changes and tells its watchers only when its value differs.

// The history as the grid shows it: the store's list under
// selectedItemsToViewProvider, selectedTagProvider, sortingPriortyProvider and
// searchQueryProvider (see HistoryQuery).
std::unique_ptr<DerivedCell<ClipboardItems>> makeClipboardProvider(
    ClipboardItemsNotifier &store, GeneralProviders &cells);
// The sidebar's counts: pinning changes one count, tagging none.
std::unique_ptr<DerivedCell<SidebarCounts>> makeSidebarCountsProvider(ClipboardItemsNotifier &store);
std::unique_ptr<DerivedCell<TagCounts>> makeTagCountsProvider(ClipboardItemsNotifier &store);
// The snippets screen's list under searchQueryProvider (see SnippetsQuery).
std::unique_ptr<DerivedCell<ClipboardItems>> makeSnippetsViewProvider(
    SnippetsNotifier &store, Cell<QString> &searchQuery);

} // namespace tavelo
