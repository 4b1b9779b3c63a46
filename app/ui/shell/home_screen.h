#pragma once

#include <QMap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "models/window_views.h"
#include "ui/common/screen_context.h"

class QSplitter;
class QStackedWidget;

namespace tavelo {

// The one screen of the main window: the application menu, the sidebar in
// its expanded or collapsed form (shown or hidden by sidebarShown; each form
// brings a capture component, which restarts the run's one capture), and the content area that shows the page
// of the view index (see windowViews). All pages stay built while hidden, so
// each keeps its state.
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
    static constexpr int kSlideMs = 180;

private:
    QWidget *buildPage(const WindowView &view);
    void showPage(int pageIndex);
    void buildSidebar(bool collapsed);
    void limitSidebarWidth(bool collapsed);
    void slideSidebar(bool shown);

    ScreenContext m_context;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_contentArea = nullptr;
    QStackedWidget *m_pages = nullptr;
    QMap<ContentPage, QWidget *> m_pageOf;
    QPointer<QVariantAnimation> m_slide;
    int m_shownWidth = kExpandedSidebarMin; // the expanded sidebar's width when last shown
};

} // namespace tavelo
