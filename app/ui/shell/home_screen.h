#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

class QSplitter;
class QStackedWidget;

namespace tavelo {

// The pages of the content area.
enum class ContentPage { history, tags, snippets, help, settings };

// The page for a view index: 4 tags, 5 snippets, 6 help, 7 settings, every
// other value the history.
ContentPage contentPageFor(int pageIndex);

// The one screen of the main window: the application menu, the sidebar in
// its expanded or collapsed form, and the content area that shows the page
// chosen by the view index. All pages stay built while hidden, so each keeps
// its state.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(ScreenContext context, QWidget *parent = nullptr);

    QWidget *contentArea() const { return m_contentArea; }
    QWidget *currentPage() const;
    QWidget *sidebar() const { return m_sidebar; }

    static constexpr int kExpandedSidebarMin = 200;
    static constexpr int kExpandedSidebarMax = 400;
    static constexpr int kCollapsedSidebarWidth = 56;
    static constexpr int kContentMinWidth = 300;

private:
    void showPage(int pageIndex);
    void buildSidebar(bool collapsed);

    ScreenContext m_context;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_contentArea = nullptr;
    QStackedWidget *m_pages = nullptr;
};

} // namespace tavelo
