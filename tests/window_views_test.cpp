#include <QSet>

#include <gtest/gtest.h>

#include "models/window_views.h"

using namespace tavelo;

// The rules the sidebar, the shortcuts, the toolbar title and the page stack
// rely on when they read the view table.

TEST(WindowViews, IndexOrderHistoryViewsFirstEachFilterAndPageOnce)
{
    const QList<WindowView> &views = windowViews();
    ASSERT_EQ(views.size(), 8);
    QSet<int> filters;
    QSet<int> pages;
    QSet<QString> labels;
    for (int i = 0; i < views.size(); ++i) {
        const WindowView &view = views[i];
        // viewIndex, the sidebar's buttons and the shortcuts' digits all count from here.
        EXPECT_EQ(view.index, i);
        EXPECT_EQ(windowView(i)->label, view.label);
        EXPECT_FALSE(view.label.isEmpty()) << i;
        labels.insert(view.label);
        // The history views share the history page, each under its own
        // filter; Ctrl+1 to Ctrl+4 need them to be the first four.
        EXPECT_EQ(view.historyFilter.has_value(), view.page == ContentPage::history) << i;
        EXPECT_EQ(view.historyFilter.has_value(), i < 4) << i;
        if (view.historyFilter)
            filters.insert(int(*view.historyFilter));
        else
            pages.insert(int(view.page));
        EXPECT_EQ(contentPageFor(i), view.page) << i;
    }
    EXPECT_EQ(labels.size(), views.size());
    EXPECT_EQ(filters, (QSet<int> { int(SortBy::all), int(SortBy::pinned), int(SortBy::images), int(SortBy::text) }));
    EXPECT_EQ(pages.size(), 4);
    for (int outside : { -1, 8 })
        EXPECT_FALSE(windowView(outside).has_value()) << outside;
}
