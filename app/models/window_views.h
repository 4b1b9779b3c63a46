#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "models/enums.h"

namespace tavelo {

// The pages of the window's content area; the four history views share one.
enum class ContentPage { history, tags, snippets, help, settings };

// One view of the window, as the sidebar lists it and the view index
// (viewIndex) names it.
struct WindowView {
    int index;
    QString label;
    ContentPage page;
    // The filter of a history view; none for the other pages.
    std::optional<SortBy> historyFilter;
};

// The eight views in index order: All Items, Pinned, Images and Text (the
// history under a filter), then Tags, Snippets, Help and Settings.
const QList<WindowView> &windowViews();

// The view at `index`, none outside 0 to 7.
std::optional<WindowView> windowView(int index);

// The page for a view index; the history for an index that names no view.
ContentPage contentPageFor(int viewIndex);

} // namespace tavelo
