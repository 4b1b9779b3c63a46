#pragma once

#include <memory>

#include "history/history_query.h"
#include "settings/view_state.h"

namespace tavelo {

class HistoryStore;
class SnippetStore;

// The derived cells over the history and the snippets. Each recomputes when
// one of its inputs changes and tells its watchers only when its value differs.

// The history as the grid shows it: the store's list under
// historyFilter, selectedTag, sortOrder and
// searchQuery (see HistoryQuery); and what its search found, told after
// every run of the view (also one that leaves the view as it was, as a
// search that finds nothing does).
struct HistoryViewCells {
    std::unique_ptr<DerivedCell<ClipboardItems>> view;
    std::unique_ptr<DerivedCell<HistorySearch>> search;
    Subscription searchFollowsView;
};
HistoryViewCells makeHistoryView(HistoryStore &store, ViewState &cells);
// The sidebar's counts: pinning changes one count, tagging none.
std::unique_ptr<DerivedCell<SidebarCounts>> makeSidebarCounts(HistoryStore &store);
std::unique_ptr<DerivedCell<TagCounts>> makeTagCounts(HistoryStore &store);
// The snippets screen's list under searchQuery (see SnippetsQuery).
std::unique_ptr<DerivedCell<ClipboardItems>> makeSnippetsView(SnippetStore &store, Cell<QString> &searchQuery);

} // namespace tavelo
