/*
 * Builds the window's side column in one of its two forms and keeps it in step with the
 * application state. A click on a view does not touch the buttons: it writes cells through
 * navigateSidebar, and the watchers on those cells call markCurrent, which restyles the buttons
 * from what the cells hold. Counts take the same route through refreshCounts. The form is fixed at
 * construction, so the toggle only saves the opposite preference. buildViews has to run before the
 * first refreshCounts and markCurrent, since it fills the button list both of them walk.
 */
#include "ui/shell/sidebar.h"

#include <QLabel>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "core/environment.h"
#include "history/history_store.h"
#include "models/window_views.h"
#include "ui/common/clickable_widget.h"
#include "ui/common/icons.h"
#include "ui/common/spinner.h"
#include "ui/common/symbol_button.h"
#include "ui/shell/capture_widget.h"
#include "ui/shell/search_widget.h"
#include "ui/shell/sidebar_view_button.h"

namespace tavelo {

namespace {

// The position in the list is the view index, so the order must match the view table. An index
// outside the list gives an empty string, because value() checks the range.
QString viewIcon(int index)
{
    static const QStringList icons {
        QStringLiteral("list.bullet"),
        QStringLiteral("pin.fill"),
        QStringLiteral("photo"),
        QStringLiteral("textformat"),
        QStringLiteral("tag"),
        QStringLiteral("bookmark"),
        QStringLiteral("info.circle"),
        QStringLiteral("gear"),
    };
    return icons.value(index);
}

// Only the four history views have a count. From index 4 on the answer is nullopt, which
// refreshCounts takes as "leave this button without a badge"; a count of 0 is still a count and is
// shown.
std::optional<int> countOf(const SidebarCounts &counts, int index)
{
    switch (index) {
    case 0:
        return counts.all;
    case 1:
        return counts.pinned;
    case 2:
        return counts.images;
    case 3:
        return counts.text;
    default:
        return std::nullopt;
    }
}

} // namespace

void navigateSidebar(AppState &state, int index)
{
    const std::optional<WindowView> view = windowView(index);
    if (!view)
        return;
    // A view without a filter of its own skips this write, so the history keeps the last filter
    // while another page is open.
    if (view->historyFilter)
        state.historyFilter.write(*view->historyFilter);
    // The tag is cleared and the filter set before the index is written, so code reacting to the
    // new index finds both already in place. Choosing the view that is already current also ends
    // the narrowing to a tag.
    state.selectedTag.write(std::nullopt);
    state.viewIndex.write(index);
}

void attachStaleTagGuard(AppState &state, QObject *context)
{
    state.historyStore().listen(context, [&state](const ClipboardItems &items) {
        const std::optional<QString> &tag = state.selectedTag.read();
        if (!tag)
            return;
        // One item carrying the tag is enough to keep it, so the scan stops at the first match. If
        // the last item tagged "work" is deleted, or the history becomes empty, the loop runs out
        // and the selection is dropped.
        for (const ClipboardItem &item : items)
            if (item.tags().contains(*tag))
                return;
        state.selectedTag.write(std::nullopt);
    });
}

Sidebar::Sidebar(ScreenContext context, bool collapsed, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_collapsed(collapsed)
{
    AppState &state = m_context.state;
    setObjectName(collapsed ? QStringLiteral("collapsedSidebar") : QStringLiteral("expandedSidebar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(collapsed ? 6 : 10, 8, collapsed ? 6 : 10, 8);
    layout->setSpacing(0);
    layout->addWidget(buildToggle(), 0, collapsed ? Qt::AlignHCenter : Qt::AlignRight);

    if (collapsed) {
        // The views in a column that scrolls when the window is low.
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("collapsedSidebarViews"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        auto *column = new QWidget;
        column->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        // The column gets its layout and buttons before it is handed to the scroll area:
        // QScrollArea needs the layout to exist when setWidget is called.
        buildViews(column, true);
        scroll->setWidget(column);
        layout->addWidget(scroll, 1);
        layout->addWidget(buildCollapsedFoot(), 0, Qt::AlignHCenter);
    } else {
        auto *title = new QLabel(QStringLiteral("Tavelo"), this);
        title->setObjectName(QStringLiteral("sidebarTitle"));
        QFont font = title->font();
        font.setBold(true);
        font.setPixelSize(15);
        title->setFont(font);
        layout->addWidget(title);
        layout->addSpacing(10);
        layout->addWidget(new SearchWidget(m_context, this));
        layout->addWidget(buildProgressLine());
        layout->addSpacing(8);
        auto *list = new QWidget(this);
        list->setObjectName(QStringLiteral("expandedSidebarViews"));
        buildViews(list, false);
        layout->addWidget(list);
        layout->addStretch(1);
        layout->addWidget(buildExpandedFoot());
    }

    // The direct calls show the present state; the watches then handle later changes. Both
    // viewIndex and selectedTag lead to markCurrent, because the marked place depends on the two
    // together.
    refreshCounts();
    state.sidebarCounts().watch(this, [this](const SidebarCounts &) { refreshCounts(); });
    markCurrent();
    state.viewIndex.watch(this, [this](int) { markCurrent(); });
    state.selectedTag.watch(this, [this](const std::optional<QString> &) { markCurrent(); });
}

QWidget *Sidebar::buildToggle()
{
    AppState &state = m_context.state;
    auto *toggle
        = new SymbolButton(m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.left"), 14, this);
    toggle->setObjectName(QStringLiteral("sidebarCollapseToggle"));
    toggle->setToolTip(m_collapsed ? QStringLiteral("Expand sidebar") : QStringLiteral("Collapse sidebar"));
    const bool collapsed = m_collapsed;
    // The handler saves the opposite of the form this sidebar was built in, not of the stored
    // value, so a repeated click on the same sidebar saves the same thing again.
    connect(toggle, &QToolButton::clicked, this,
        [&state, collapsed] { state.sidebarCollapsed.save(state.prefs(), !collapsed); });
    return toggle;
}

// Called for the expanded form only, so m_progress, and with it progressLine(), stays null in the
// collapsed one.
QWidget *Sidebar::buildProgressLine()
{
    AppState &state = m_context.state;
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("ocrProgressLine"));
    auto *row = new QHBoxLayout(m_progress);
    row->setContentsMargins(2, 6, 2, 0);
    row->setSpacing(6);
    row->addWidget(new Spinner(12, m_progress));
    auto *text = new QLabel(m_progress);
    text->setObjectName(QStringLiteral("ocrProgressText"));
    text->setForegroundRole(QPalette::PlaceholderText);
    QFont font = text->font();
    font.setPixelSize(11);
    text->setFont(font);
    row->addWidget(text, 1);
    auto show = [this, text](const std::optional<OcrProgress> &progress) {
        // No run going: the line takes no room.
        m_progress->setVisible(progress.has_value());
        // With 3 of 20 images done the line reads "Indexing images 3/20". When the run ends the
        // old text stays in the hidden label and is replaced before it can matter again.
        if (progress)
            text->setText(QStringLiteral("Indexing images %1/%2").arg(progress->done).arg(progress->total));
    };
    show(state.ocrProgress.read());
    state.ocrProgress.watch(m_progress, show);
    return m_progress;
}

// Fills `into` with one button per entry of the view table and appends them to m_views in that
// order. viewButton(index) looks a button up by its position in the list, so the table has to run
// in index order from 0.
void Sidebar::buildViews(QWidget *into, bool collapsed)
{
    AppState &state = m_context.state;
    auto *column = new QVBoxLayout(into);
    column->setContentsMargins(0, collapsed ? 4 : 0, 0, 0);
    column->setSpacing(collapsed ? 4 : 1);
    for (const WindowView &view : windowViews()) {
        auto *button = new SidebarViewButton(view.index, view.label, viewIcon(view.index), collapsed, into);
        const int index = view.index;
        connect(button, &QAbstractButton::clicked, this, [&state, index] { navigateSidebar(state, index); });
        column->addWidget(button, 0, collapsed ? Qt::AlignHCenter : Qt::Alignment());
        m_views.append(button);
        if (!collapsed && view.page == ContentPage::tags) {
            // The tag the history is narrowed to, under "Tags"; "Tags" leads back.
            m_tagEntry = new SidebarViewButton(view.index, QString(), viewIcon(view.index), false, into);
            // This entry shares its index with "Tags", and the button's constructor derives the
            // object name from the index, so it needs a name of its own. It is not in m_views and
            // has no click handler: markCurrent alone shows, labels and marks it, and the plain
            // arrow replaces the hand cursor.
            m_tagEntry->setObjectName(QStringLiteral("sidebarCurrentTag"));
            m_tagEntry->setIndent(18);
            m_tagEntry->setCursor(Qt::ArrowCursor);
            m_tagEntry->hide();
            column->addWidget(m_tagEntry);
        }
    }
    // Last, the capture component: it draws nothing and cannot be chosen.
    m_capture = new CaptureWidget(state, into);
    column->addWidget(m_capture);
    // The collapsed column is stretched to the height of the scroll area, and this keeps its
    // buttons together at the top. The expanded form has its stretch in the outer layout instead.
    if (collapsed)
        column->addStretch(1);
    // Bound to the widget that holds the views, so the listener goes away with this sidebar when
    // another form takes its place.
    attachStaleTagGuard(state, into);
}

QWidget *Sidebar::buildExpandedFoot()
{
    auto *foot = new ClickableWidget(this);
    foot->setObjectName(QStringLiteral("sidebarFoot"));
    auto *row = new QHBoxLayout(foot);
    row->setContentsMargins(4, 8, 4, 0);
    row->setSpacing(10);
    auto *icon = new SymbolButton(QStringLiteral("info.circle"), 18, foot);
    // The symbol is a button by type but only decoration here. Letting the mouse through makes a
    // click on it reach the foot, which handles the whole area.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(foot);
    title->setObjectName(QStringLiteral("sidebarFootTitle"));
    auto *subtitle = new QLabel(
        Environment::current().supportEmail() + QLatin1Char('\n') + QLatin1Char('v') + Environment::current().version(),
        foot);
    subtitle->setObjectName(QStringLiteral("sidebarFootSubtitle"));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    QFont small = subtitle->font();
    small.setPixelSize(11);
    subtitle->setFont(small);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    foot->clicked = [this] { chooseFoot(); };

    // The flag may change while the sidebar is up, so title and cursor follow it. The click
    // handler stays connected either way, and chooseFoot reads the flag at the moment of the
    // click.
    Cell<bool> &flag = m_context.state.featureRequestsFlag;
    auto follow = [foot, title](bool live) {
        title->setText(live ? QStringLiteral("Request a feature") : QStringLiteral("Tavelo"));
        foot->setCursor(live ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    follow(flag.read());
    flag.watch(foot, follow);
    return foot;
}

QWidget *Sidebar::buildCollapsedFoot()
{
    auto *button = new SymbolButton(QStringLiteral("info.circle"), 18, this);
    // The same object name as the expanded foot, so a lookup by name works in both forms. With no
    // room for a title, the tooltip carries its text.
    button->setObjectName(QStringLiteral("sidebarFoot"));
    connect(button, &QToolButton::clicked, this, [this] { chooseFoot(); });
    Cell<bool> &flag = m_context.state.featureRequestsFlag;
    auto follow = [button](bool live) {
        button->setToolTip(live ? QStringLiteral("Request a feature") : QStringLiteral("Tavelo"));
    };
    follow(flag.read());
    flag.watch(button, follow);
    return button;
}

void Sidebar::chooseFoot()
{
    // With feature requests off the entry only names the program.
    if (m_context.state.featureRequestsFlag.read())
        Q_EMIT requestFeatureClicked();
}

void Sidebar::refreshCounts()
{
    const SidebarCounts &counts = m_context.state.sidebarCounts().read();
    for (SidebarViewButton *button : std::as_const(m_views))
        if (const std::optional<int> count = countOf(counts, button->index()))
            button->setCount(*count);
}

// Marks exactly one place. With a tag chosen on a history page, the expanded form unmarks all view
// buttons and marks the tag entry; the collapsed form has no such entry, so "Tags" is marked.
// Without a tag, or on another page, the button whose index equals viewIndex is marked and the tag
// entry is hidden.
void Sidebar::markCurrent()
{
    AppState &state = m_context.state;
    const int index = state.viewIndex.read();
    const std::optional<QString> &tag = state.selectedTag.read();
    // Narrowed to a tag, the history is a place of its own, reached from "Tags".
    const bool inTag = tag.has_value() && contentPageFor(index) == ContentPage::history;
    for (SidebarViewButton *button : std::as_const(m_views)) {
        const std::optional<WindowView> view = windowView(button->index());
        const bool tagsView = view && view->page == ContentPage::tags;
        button->setCurrent(inTag ? tagsView && !m_tagEntry : button->index() == index);
    }
    if (m_tagEntry) {
        // Reading the tag is valid only under inTag, which implies that it has a value. The label
        // is set before the entry is shown.
        if (inTag)
            m_tagEntry->setLabel(*tag);
        m_tagEntry->setCurrent(inTag);
        m_tagEntry->setVisible(inTag);
    }
}

} // namespace tavelo
