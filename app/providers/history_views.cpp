/*
 * Builds the derived cells that turn the history or the snippets into what a screen shows. Each
 * factory passes a compute function and, after it, the cells whose changes trigger a recompute;
 * the two must name the same cells, or the value goes stale. Stores and cells are captured by
 * reference, so they have to outlive the returned cell.
 */
#include "history_views.h"

#include "clipboard_items_notifier.h"
#include "snippets_notifier.h"

namespace tavelo {

std::unique_ptr<DerivedCell<ClipboardItems>> makeClipboardProvider(
    ClipboardItemsNotifier &store, GeneralProviders &cells)
{
    // The lambda shares ownership of the query, so one HistoryQuery object serves every recompute.
    auto query = std::make_shared<HistoryQuery>();
    return std::make_unique<DerivedCell<ClipboardItems>>(
        [query, &store, &cells] {
            // The first two cell values are both SortBy, so swapping them would still compile.
            return query->run(store.read(), cells.selectedItemsToViewProvider.read(),
                cells.sortingPriortyProvider.read(), cells.selectedTagProvider.read(),
                cells.searchQueryProvider.read());
        },
        store, cells.selectedItemsToViewProvider, cells.sortingPriortyProvider, cells.selectedTagProvider,
        cells.searchQueryProvider);
}

std::unique_ptr<DerivedCell<SidebarCounts>> makeSidebarCountsProvider(ClipboardItemsNotifier &store)
{
    return std::make_unique<DerivedCell<SidebarCounts>>([&store] { return countHistory(store.read()); }, store);
}

std::unique_ptr<DerivedCell<TagCounts>> makeTagCountsProvider(ClipboardItemsNotifier &store)
{
    return std::make_unique<DerivedCell<TagCounts>>([&store] { return countTags(store.read()); }, store);
}

std::unique_ptr<DerivedCell<ClipboardItems>> makeSnippetsViewProvider(
    SnippetsNotifier &store, Cell<QString> &searchQuery)
{
    auto query = std::make_shared<SnippetsQuery>();
    return std::make_unique<DerivedCell<ClipboardItems>>(
        [query, &store, &searchQuery] { return query->run(store.read(), searchQuery.read()); }, store, searchQuery);
}

} // namespace tavelo
