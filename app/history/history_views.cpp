/*
 * Builds the derived cells that the screens watch, each running a query or count over a store's
 * list. The cells keep references to the store and the view state, so those must outlive them.
 * Each input a function reads is also passed as a dependency, since a change to one not passed
 * would not trigger a recompute.
 */
#include "history/history_views.h"

#include "history/history_store.h"
#include "history/snippet_store.h"

namespace tavelo {

HistoryViewCells makeHistoryView(HistoryStore &store, ViewState &cells)
{
    auto query = std::make_shared<HistoryQuery>();
    HistoryViewCells made;
    made.view = std::make_unique<DerivedCell<ClipboardItems>>(
        [query, &store, &cells] {
            return query->run(store.read(), cells.historyFilter.read(), cells.sortOrder.read(),
                cells.selectedTag.read(), cells.searchQuery.read());
        },
        store, cells.historyFilter, cells.sortOrder, cells.selectedTag, cells.searchQuery);
    // Has no inputs of its own: it reads what the shared query object left behind, so it is
    // recomputed only by the listener below, after the view has run.
    made.search = std::make_unique<DerivedCell<HistorySearch>>([query] { return query->lastSearch(); });
    made.searchFollowsView
        = made.view->listen([search = made.search.get()](const ClipboardItems &) { search->recompute(); });
    return made;
}

std::unique_ptr<DerivedCell<SidebarCounts>> makeSidebarCounts(HistoryStore &store)
{
    return std::make_unique<DerivedCell<SidebarCounts>>([&store] { return countHistory(store.read()); }, store);
}

std::unique_ptr<DerivedCell<TagCounts>> makeTagCounts(HistoryStore &store)
{
    return std::make_unique<DerivedCell<TagCounts>>([&store] { return countTags(store.read()); }, store);
}

std::unique_ptr<DerivedCell<ClipboardItems>> makeSnippetsView(SnippetStore &store, Cell<QString> &searchQuery)
{
    auto query = std::make_shared<SnippetsQuery>();
    return std::make_unique<DerivedCell<ClipboardItems>>(
        [query, &store, &searchQuery] { return query->run(store.read(), searchQuery.read()); }, store, searchQuery);
}

} // namespace tavelo
