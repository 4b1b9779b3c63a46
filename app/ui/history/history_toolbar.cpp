/*
 * Builds the row of controls above the history and keeps it in step with AppState. A click or a
 * menu entry changes the state, and watches set up in the constructor then update the widgets from
 * it, so a change made elsewhere shows here too. The pause menu goes through capturePause(), while
 * the other controls that change state write or save a cell. The refresh methods find their
 * buttons by object name, so the constructor calls them only once the whole row exists.
 */
#include "ui/history/history_toolbar.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QUrl>

#include "capture/app_state.h"
#include "capture/capture_pause.h"
#include "core/data_folder.h"
#include "models/window_views.h"
#include "ui/common/delete_data_dialog.h"
#include "ui/common/symbol_button.h"

namespace tavelo {

namespace {

// Width and height of the square buttons in pixels; the capture button adds room for its arrow.
constexpr int kButtonSide = 28;
// Menu buttons look like the other icon buttons: no arrow.
const QString kNoMenuArrow = QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }");

// Checks the entry of `group` whose data is the cell's value, now and on
// every change of the cell (also one made elsewhere). The group is
// exclusive, so exactly one entry shows as the current choice.
template <typename Enum> void followWithChecks(QActionGroup *group, Cell<Enum> &cell)
{
    // Entries hold their enum value as an int, so both sides compare as ints. setChecked() does
    // not emit triggered(), so following the cell never runs the entry's own action and writes
    // back. A value that no entry carries leaves the former check in place.
    group->setExclusive(true);
    auto check = [group](Enum value) {
        for (QAction *entry : group->actions())
            if (entry->data().toInt() == int(value))
                entry->setChecked(true);
    };
    check(cell.read());
    cell.watch(group, check);
}

} // namespace

// The order of the addWidget() calls is the order on screen, and the stretch after the title
// pushes everything that follows to the right edge. Widgets and menus are owned through their Qt
// parents, so nothing is deleted by hand.
HistoryToolbar::HistoryToolbar(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("historyToolbar"));
    AppState &state = m_context.state;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 8, 0);
    layout->setSpacing(2);

    layout->addSpacing(6);
    SymbolButton *sidebar = addButton(
        QStringLiteral("toolbarSidebarButton"), QStringLiteral("sidebar.left"), 17, QStringLiteral("Toggle sidebar"));
    // Capturing the local reference captures the AppState it names, so the lambda stays valid
    // after the constructor returns, as long as that state outlives the toolbar.
    connect(sidebar, &QToolButton::clicked, this, [&state] { state.sidebarShown.write(!state.sidebarShown.read()); });
    layout->addWidget(sidebar);
    layout->addSpacing(6);

    // Inside a tag: the way back to the tags it was chosen from.
    SymbolButton *back = addButton(
        QStringLiteral("toolbarBackButton"), QStringLiteral("chevron.left"), 14, QStringLiteral("Back to Tags"));
    connect(back, &QToolButton::clicked, this, [&state] {
        // Finds the tags view by its page rather than by a fixed index, so the order of the views
        // may change. Without such a view the click does nothing.
        for (const WindowView &view : windowViews())
            if (view.page == ContentPage::tags) {
                // As the sidebar's "Tags" does: no tag, the tags page.
                state.selectedTag.write(std::nullopt);
                state.viewIndex.write(view.index);
                return;
            }
    });
    layout->addWidget(back);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("toolbarTitle"));
    QFont font = m_title->font();
    font.setBold(true);
    font.setPixelSize(15);
    m_title->setFont(font);
    m_title->setMinimumHeight(32);
    layout->addWidget(m_title);
    layout->addStretch(1);

    // A click pauses until resumed, or resumes; its arrow offers timed pauses.
    SymbolButton *capture = addButton(QStringLiteral("toolbarCaptureButton"), QStringLiteral("pause"), 16, {});
    connect(capture, &QToolButton::clicked, this,
        [&state] { state.captureEnabled.save(state.prefs(), !state.captureEnabled.read()); });
    m_pauseMenu = new QMenu(capture);
    m_pauseMenu->setObjectName(QStringLiteral("pauseMenu"));
    m_pauseMenu->addAction(QStringLiteral("Pause for 10 minutes"), this,
        [&state] { state.capturePause().pauseFor(std::chrono::minutes(10)); });
    m_pauseMenu->addAction(
        QStringLiteral("Pause for 1 hour"), this, [&state] { state.capturePause().pauseFor(std::chrono::hours(1)); });
    m_pauseMenu->addAction(
        QStringLiteral("Pause until resumed"), this, [&state] { state.capturePause().pauseUntilResumed(); });
    capture->setMenu(m_pauseMenu);
    // In this mode the button's main part still emits clicked() and only the arrow opens the menu.
    // The arrow needs its own room, so the width set by addButton() grows from 28 to 42 pixels;
    // the height stays 28.
    capture->setPopupMode(QToolButton::MenuButtonPopup);
    capture->setFixedWidth(kButtonSide + 14);
    layout->addWidget(capture);

    // Sort order (not stored) and trimming (stored).
    SymbolButton *sort = addButton(
        QStringLiteral("toolbarSortButton"), QStringLiteral("slider.horizontal"), 16, QStringLiteral("Sort by"));
    m_sortMenu = new QMenu(sort);
    m_sortMenu->setObjectName(QStringLiteral("sortMenu"));
    const QList<std::pair<QString, SortBy>> orders {
        { QStringLiteral("Newest"), SortBy::newest },
        { QStringLiteral("Oldest"), SortBy::oldest },
        { QStringLiteral("Pinned"), SortBy::pinned },
        { QStringLiteral("Images"), SortBy::images },
        { QStringLiteral("Text"), SortBy::text },
    };
    // The current order is the checked entry; the check follows the cell.
    auto *sortGroup = new QActionGroup(m_sortMenu);
    for (const auto &[label, order] : orders) {
        // Copied to a plain variable because C++17 lambdas cannot capture a structured binding.
        const SortBy value = order;
        QAction *entry = m_sortMenu->addAction(label, this, [&state, value] { state.sortOrder.write(value); });
        entry->setCheckable(true);
        entry->setData(QVariant::fromValue(int(value)));
        sortGroup->addAction(entry);
    }
    followWithChecks(sortGroup, state.sortOrder);
    m_sortMenu->addSeparator();
    // Created without text, which showTrim() fills in. The entry stays out of sortGroup and
    // carries its tick in the label: as a member of that exclusive group, checking it would
    // uncheck the sort order.
    m_trimAction = m_sortMenu->addAction(QString(), this,
        [&state] { state.alwaysTrimCopiedText.save(state.prefs(), !state.alwaysTrimCopiedText.read()); });
    auto showTrim = [this](bool on) {
        m_trimAction->setText(
            on ? QStringLiteral("\u2713 Always trim copied text") : QStringLiteral("Always trim copied text"));
    };
    showTrim(state.alwaysTrimCopiedText.read());
    state.alwaysTrimCopiedText.watch(this, showTrim);
    sort->setMenu(m_sortMenu);
    // A press opens the menu at once, so this button needs no clicked() handler.
    sort->setPopupMode(QToolButton::InstantPopup);
    sort->setStyleSheet(kNoMenuArrow);
    layout->addWidget(sort);

    SymbolButton *layoutButton
        = addButton(QStringLiteral("toolbarLayoutButton"), QStringLiteral("square.grid"), 16, QStringLiteral("Layout"));
    m_layoutMenu = new QMenu(layoutButton);
    m_layoutMenu->setObjectName(QStringLiteral("layoutMenu"));
    auto *layoutGroup = new QActionGroup(m_layoutMenu);
    const QList<std::pair<QString, DesiredLayout>> layouts {
        { QStringLiteral("Grid"), DesiredLayout::grid },
        { QStringLiteral("Expandable"), DesiredLayout::expandable },
    };
    for (const auto &[label, choice] : layouts) {
        const DesiredLayout value = choice;
        QAction *entry = m_layoutMenu->addAction(label, this, [&state, value] { state.desiredLayout.write(value); });
        entry->setCheckable(true);
        entry->setData(QVariant::fromValue(int(value)));
        layoutGroup->addAction(entry);
    }
    followWithChecks(layoutGroup, state.desiredLayout);
    layoutButton->setMenu(m_layoutMenu);
    layoutButton->setPopupMode(QToolButton::InstantPopup);
    layoutButton->setStyleSheet(kNoMenuArrow);
    layout->addWidget(layoutButton);

    SymbolButton *theme
        = addButton(QStringLiteral("toolbarThemeButton"), QStringLiteral("sun.max"), 17, QStringLiteral("Theme Mode"));
    connect(
        theme, &QToolButton::clicked, this, [&state] { state.darkMode.save(state.prefs(), !state.darkMode.read()); });
    layout->addWidget(theme);

    SymbolButton *folder = addButton(
        QStringLiteral("toolbarFolderButton"), QStringLiteral("folder"), 17, QStringLiteral("Open App Folder"));
    connect(folder, &QToolButton::clicked, this, &HistoryToolbar::openDataFolder);
    layout->addWidget(folder);

    SymbolButton *remove
        = addButton(QStringLiteral("toolbarDeleteButton"), QStringLiteral("trash"), 17, QStringLiteral("Delete items"));
    connect(remove, &QToolButton::clicked, this, [this] { openDeleteDataDialog(m_context.state, this); });
    layout->addWidget(remove);

    // Each refresh runs once by hand to show the starting state, then again on changes. The title
    // depends on two cells, the tag and the view index, so both are watched.
    refreshTitle();
    state.selectedTag.watch(this, [this](const std::optional<QString> &) { refreshTitle(); });
    state.viewIndex.watch(this, [this](int) { refreshTitle(); });
    refreshCapture();
    state.captureEnabled.watch(this, [this](bool) { refreshCapture(); });
    // Watched besides captureEnabled because a new end time can arrive while capture is already
    // paused, and the tooltip names that time.
    state.pausedUntil.watch(this, [this](qint64) { refreshCapture(); });
    refreshTheme();
    state.darkMode.watch(this, [this](bool) { refreshTheme(); });
}

// Makes a child button but leaves placing it to the caller. The id becomes the object name that
// button() searches for, so an id changed here must also change in the refresh methods.
SymbolButton *HistoryToolbar::addButton(const QString &id, const QString &symbol, int iconSize, const QString &toolTip)
{
    auto *button = new SymbolButton(symbol, iconSize, this);
    button->setObjectName(id);
    button->setToolTip(toolTip);
    button->setFixedSize(kButtonSide, kButtonSide);
    // White on the dark theme, the system grey on the light one.
    AppState &state = m_context.state;
    // The callback reads darkMode whenever it is asked for a colour, so a theme change needs no
    // new callback; refreshTheme() only has to make the icons renew themselves.
    button->setColorFor([&state](const QPalette &palette) {
        return state.darkMode.read() ? QColor(Qt::white) : palette.color(QPalette::PlaceholderText);
    });
    return button;
}

// Returns null when no child button has this name. The refresh methods use the result unchecked,
// so their ids must match those given in the constructor.
SymbolButton *HistoryToolbar::button(const QString &id) const
{
    return findChild<SymbolButton *>(id);
}

// A chosen tag takes precedence over the view: with the tag "work" the title is "Tag: work" and
// the back button shows. Without a tag the title is the view's label, or empty when the index
// belongs to no view.
void HistoryToolbar::refreshTitle()
{
    AppState &state = m_context.state;
    const std::optional<QString> &tag = state.selectedTag.read();
    const std::optional<WindowView> view = windowView(state.viewIndex.read());
    m_title->setText(tag ? QStringLiteral("Tag: ") + *tag : view ? view->label : QString());
    button(QStringLiteral("toolbarBackButton"))->setVisible(tag.has_value());
}

// Sets tooltip, colour and symbol together in both branches, because the button keeps what the
// previous state gave it. The running state must therefore put back the ordinary colour rule that
// addButton() installed, replacing the highlight of a pause.
void HistoryToolbar::refreshCapture()
{
    AppState &state = m_context.state;
    SymbolButton *capture = button(QStringLiteral("toolbarCaptureButton"));
    if (state.captureEnabled.read()) {
        capture->setToolTip(QStringLiteral("Pause capture"));
        capture->setColorFor([&state](const QPalette &palette) {
            return state.darkMode.read() ? QColor(Qt::white) : palette.color(QPalette::PlaceholderText);
        });
        capture->setSymbol(QStringLiteral("pause"));
    } else {
        // Empty when the pause has no end time; the tooltip then leaves out the "until" part.
        const std::optional<std::chrono::system_clock::time_point> end = state.capturePause().pausedUntil();
        capture->setToolTip(end ? QStringLiteral("Resume capture \u2014 clipboard is NOT being recorded until %1")
                                      .arg(pauseEndText(*end))
                                : QStringLiteral("Resume capture \u2014 clipboard is NOT being recorded"));
        capture->setColorFor([](const QPalette &palette) { return palette.color(QPalette::Highlight); });
        capture->setSymbol(QStringLiteral("play.fill"));
    }
}

void HistoryToolbar::refreshTheme()
{
    // The symbol shows the theme a click leads to: the sun while dark, the moon while light.
    button(QStringLiteral("toolbarThemeButton"))
        ->setSymbol(m_context.state.darkMode.read() ? QStringLiteral("sun.max") : QStringLiteral("moon"));
    // The icons' colour follows the theme.
    for (SymbolButton *b : findChildren<SymbolButton *>())
        b->setSymbol(b->symbol());
}

void HistoryToolbar::openDataFolder()
{
    // The system file browser shows the folder of the captured images.
    QDesktopServices::openUrl(QUrl::fromLocalFile(dataFolder()));
}

} // namespace tavelo
