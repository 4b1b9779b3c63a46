/*
 * Keeps the fixed table of window views and answers lookups in it. A view is found by its position
 * in the list, not by searching for its index field, so a row's index must equal its position.
 * contentPageFor builds on windowView and turns a missing view into the history page.
 */
#include "models/window_views.h"

namespace tavelo {

const QList<WindowView> &windowViews()
{
    static const QList<WindowView> views {
        { 0, QStringLiteral("All Items"), ContentPage::history, SortBy::all },
        { 1, QStringLiteral("Pinned"), ContentPage::history, SortBy::pinned },
        { 2, QStringLiteral("Images"), ContentPage::history, SortBy::images },
        { 3, QStringLiteral("Text"), ContentPage::history, SortBy::text },
        { 4, QStringLiteral("Tags"), ContentPage::tags, std::nullopt },
        { 5, QStringLiteral("Snippets"), ContentPage::snippets, std::nullopt },
        { 6, QStringLiteral("Help"), ContentPage::help, std::nullopt },
        { 7, QStringLiteral("Settings"), ContentPage::settings, std::nullopt },
    };
    return views;
}

std::optional<WindowView> windowView(int index)
{
    const QList<WindowView> &views = windowViews();
    // Checked first because QList's operator[] requires an index inside the list.
    if (index < 0 || index >= views.size())
        return std::nullopt;
    return views[index];
}

ContentPage contentPageFor(int viewIndex)
{
    const std::optional<WindowView> view = windowView(viewIndex);
    return view ? view->page : ContentPage::history;
}

} // namespace tavelo
