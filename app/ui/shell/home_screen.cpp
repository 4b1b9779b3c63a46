/*
 * Builds the main window's content once and then lets AppState drive it. The constructor creates
 * the pages and the splitter, reads the current state for the first display and watches the same
 * values for later changes. A new view index only switches the visible page, while a change of the
 * collapsed state replaces the whole sidebar widget. Showing or hiding the sidebar animates the
 * splitter sizes instead, with the form's width limits lifted for the duration. Both sidebar paths
 * share m_sidebar and m_slide, so each stops a running slide before it starts its own work.
 */
#include "ui/shell/home_screen.h"

#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "capture/app_state.h"
#include "ui/common/error_view.h"
#include "ui/history/history_page.h"
#include "ui/history/snippets_page.h"
#include "ui/history/tags_page.h"
#include "ui/shell/application_menu.h"
#include "ui/shell/feature_request_sheet.h"
#include "ui/shell/help_page.h"
#include "ui/shell/keyboard_shortcuts.h"
#include "ui/shell/settings_page.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/storage_notice_bar.h"

namespace tavelo {

HomeScreen::HomeScreen(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("homeScreen"));
    AppState &state = m_context.state;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(applicationMenu(m_context, this));

    // The content area: one page for each page of the view table (the four
    // history views share theirs).
    m_contentArea = new QWidget;
    m_contentArea->setObjectName(QStringLiteral("macos_scaffold_content_area"));
    m_contentArea->setMinimumWidth(kContentMinWidth);
    m_contentArea->setAutoFillBackground(true);
    auto *contentLayout = new QVBoxLayout(m_contentArea);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(m_contentArea);
    m_pages->setObjectName(QStringLiteral("contentPages"));
    for (const WindowView &view : windowViews()) {
        if (m_pageOf.contains(view.page))
            continue;
        // The view is captured by value, so the builder does not depend on the loop variable.
        QWidget *page = buildGuarded([this, view] { return buildPage(view); });
        m_pageOf.insert(view.page, page);
        m_pages->addWidget(page);
    }
    // What is wrong with saving, over every page.
    contentLayout->setSpacing(0);
    contentLayout->addWidget(buildGuarded([this] { return new StorageNoticeBar(m_context.state); }));
    contentLayout->addWidget(m_pages);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("homeSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(3); // the sidebar's edge, dragged to resize it
    // The content area is alone in the splitter for now, at index 0. buildSidebar inserts the
    // sidebar in front of it, which moves it to index 1.
    m_splitter->addWidget(m_contentArea);
    m_splitter->setStretchFactor(0, 0);
    // The keyboard-shortcut layer wraps this layout.
    layout->addWidget(new KeyboardShortcuts(m_context, m_splitter));

    // Has to come after the splitter and the content area exist, since it inserts into the one and
    // sizes the other.
    buildSidebar(state.sidebarCollapsed.read());
    state.sidebarCollapsed.watch(this, [this](bool collapsed) { buildSidebar(collapsed); });
    state.sidebarShown.watch(this, [this](bool shown) { slideSidebar(shown); });

    showPage(state.viewIndex.read());
    state.viewIndex.watch(this, [this](int page) { showPage(page); });
}

QWidget *HomeScreen::currentPage() const
{
    return m_pages->currentWidget();
}

// Called once for each distinct page, from the constructor. The pages get no parent here; the
// stacked widget takes them over when they are added.
QWidget *HomeScreen::buildPage(const WindowView &view)
{
    switch (view.page) {
    case ContentPage::history:
        return new HistoryPage(m_context);
    case ContentPage::help: {
        auto *help = new HelpPage(m_context);
        connect(help, &HelpPage::requestFeatureClicked, this, [this] { openFeatureRequestSheet(m_context, this); });
        return help;
    }
    case ContentPage::tags:
        return new TagsPage(m_context);
    case ContentPage::snippets:
        return new SnippetsPage(m_context);
    case ContentPage::settings:
        return new SettingsPage(m_context);
    }
    return nullptr;
}

// Several view indexes can lead to one widget: the history views share a page, so moving between
// them leaves the current widget as it is.
void HomeScreen::showPage(int pageIndex)
{
    m_pages->setCurrentWidget(m_pageOf.value(contentPageFor(pageIndex)));
}

void HomeScreen::buildSidebar(bool collapsed)
{
    // A new form replaces the old one (and with it what lives inside it).
    if (m_sidebar) {
        // Possibly inside a handler of the old form's own button: unhook it now,
        // delete it once that handler has returned.
        m_sidebar->hide();
        // Leaving the parent takes the old form out of the splitter at once, so the content area
        // is back at index 0 before the new form is inserted. deleteLater alone would leave both
        // forms in place until the event loop runs.
        m_sidebar->setParent(nullptr);
        m_sidebar->deleteLater();
    }
    // The result is held as a plain QWidget because buildGuarded may not yield a Sidebar; the cast
    // below then gives null and the signal is not connected.
    m_sidebar = buildGuarded([this, collapsed] { return new Sidebar(m_context, collapsed); });
    if (auto *sidebar = qobject_cast<Sidebar *>(m_sidebar))
        connect(sidebar, &Sidebar::requestFeatureClicked, this, [this] { openFeatureRequestSheet(m_context, this); });
    m_sidebar->setAutoFillBackground(true);
    m_sidebar->setBackgroundRole(QPalette::AlternateBase);
    if (m_slide)
        m_slide->stop(); // a new form shows at once
    limitSidebarWidth(collapsed);
    m_sidebar->setVisible(m_context.state.sidebarShown.read());
    m_splitter->insertWidget(0, m_sidebar);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // The form starts at its smallest width; the content takes the rest.
    const int total = qMax(m_splitter->width(), width());
    // With a total of 1000 the collapsed form gets 56 and the content 944; expanded it is 200 and
    // 800. The content is never asked for less than 300, even if the sum then exceeds the total,
    // and QSplitter fits the sizes to its real width.
    const int side = collapsed ? kCollapsedSidebarWidth : kExpandedSidebarMin;
    m_splitter->setSizes({ side, qMax(kContentMinWidth, total - side) });
}

// Also called at the end of a slide, to put back the limits that slideSidebar lifted.
// setFixedWidth sets minimum and maximum together, so the collapsed form cannot be dragged wider.
void HomeScreen::limitSidebarWidth(bool collapsed)
{
    if (collapsed) {
        m_sidebar->setFixedWidth(kCollapsedSidebarWidth);
    } else {
        m_sidebar->setMinimumWidth(kExpandedSidebarMin);
        m_sidebar->setMaximumWidth(kExpandedSidebarMax);
    }
}

// Animates from the present width to the target, so a slide that is reversed halfway goes on from
// where it stands. Stopping an unfinished animation does not emit finished, so the handler of the
// interrupted slide never hides the sidebar or restores its limits; the new slide does that at its
// own end.
void HomeScreen::slideSidebar(bool shown)
{
    // The sidebar slides in or out from the left edge; its form and its
    // width when shown stay as they were.
    if (m_slide)
        m_slide->stop();
    QPointer<QWidget> sidebar = m_sidebar;
    const bool collapsed = m_context.state.sidebarCollapsed.read();
    if (!shown && sidebar->isVisible())
        m_shownWidth = sidebar->width();
    // The expanded form returns at its remembered width: hidden at 280, it slides back to 280. The
    // bounds keep the target between 200 and 400 whatever was stored.
    const int full
        = collapsed ? kCollapsedSidebarWidth : qBound(kExpandedSidebarMin, m_shownWidth, kExpandedSidebarMax);
    // Must be read before show() below: a hidden sidebar would then count as visible and not start
    // from 0.
    const int from = sidebar->isVisible() ? sidebar->width() : 0;
    const int to = shown ? full : 0;
    // The limits of the form, 200 to 400 or exactly 56, would stop the splitter from giving it the
    // widths in between.
    sidebar->setMinimumWidth(0);
    sidebar->setMaximumWidth(QWIDGETSIZE_MAX);
    sidebar->show();

    auto *slide = new QVariantAnimation(this);
    m_slide = slide;
    slide->setDuration(kSlideMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(from);
    slide->setEndValue(to);
    // Shared by the animation steps and the final placement. The QPointer makes a late call
    // harmless once the sidebar has been deleted.
    const auto place = [this, sidebar](int width) {
        if (!sidebar)
            return;
        const int total = m_splitter->width();
        m_splitter->setSizes({ width, qMax(0, total - width) });
    };
    connect(slide, &QVariantAnimation::valueChanged, this, [place](const QVariant &v) { place(v.toInt()); });
    connect(slide, &QVariantAnimation::finished, this, [this, sidebar, shown, collapsed, to, place] {
        if (!sidebar || sidebar != m_sidebar)
            return; // the form was replaced meanwhile
        // When sliding out, the sidebar is hidden only here, after the last step, so that it stays
        // in view while it shrinks. When sliding in, the sizes are set once more because the
        // limits have just come back.
        sidebar->setVisible(shown);
        limitSidebarWidth(collapsed);
        if (shown)
            place(to);
    });
    // The animation deletes itself when it ends or is stopped. m_slide is a QPointer and turns
    // null by itself, which is why the checks before stop() are enough.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace tavelo
