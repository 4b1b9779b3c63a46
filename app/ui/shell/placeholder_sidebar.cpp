/*
 * Builds a sidebar as a plain widget tree whose handlers work directly on AppState. A click on a
 * view button goes through navigateToView, which writes the state; the checked marks follow from
 * watching the view index, so navigation from elsewhere moves them too. The collapsed or expanded
 * form is fixed when the sidebar is built, and the toggle only saves the opposite choice. An event
 * filter on the sidebar renews the buttons' style sheets when the palette changes.
 */
#include "ui/shell/placeholder_sidebar.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "history/app_state.h"
#include "models/window_views.h"

namespace tavelo {

namespace {

// Style sheets take their palette colours when applied: a new palette (the
// theme changed) applies them again.
class RestyleOnPaletteChange : public QObject {
public:
    using QObject::QObject;

protected:
    // Setting the same sheet again makes Qt resolve its palette() colours anew. The filter sits on
    // the sidebar and not on the buttons, so restyling them does not trigger it again. Returning
    // false lets the sidebar handle the event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            for (QPushButton *button : watched->findChildren<QPushButton *>())
                button->setStyleSheet(button->styleSheet());
        return false;
    }
};

} // namespace

// The view index is written last, so whatever reacts to it finds the filter and the cleared tag
// already in place. A view without a history filter leaves the previous filter untouched, as does
// an index that has no view.
void navigateToView(AppState &state, int index)
{
    if (const std::optional<WindowView> view = windowView(index); view && view->historyFilter)
        state.historyFilter.write(*view->historyFilter);
    state.selectedTag.write(std::nullopt);
    state.viewIndex.write(index);
}

// The widget is returned without a parent, so the caller has to take ownership. Its handlers keep
// a reference to the state, which must outlive the sidebar.
QWidget *placeholderSidebar(ScreenContext screens, bool collapsed)
{
    AppState &state = screens.state;
    auto *sidebar = new QWidget;
    sidebar->setObjectName(collapsed ? QStringLiteral("collapsedSidebar") : QStringLiteral("expandedSidebar"));
    auto *layout = new QVBoxLayout(sidebar);
    layout->setContentsMargins(collapsed ? 8 : 10, 8, collapsed ? 8 : 10, 8);
    layout->setSpacing(2);

    auto *toggle = new QToolButton(sidebar);
    toggle->setObjectName(QStringLiteral("sidebarCollapseToggle"));
    toggle->setAutoRaise(true);
    toggle->setArrowType(collapsed ? Qt::RightArrow : Qt::LeftArrow);
    toggle->setToolTip(collapsed ? QStringLiteral("Expand sidebar") : QStringLiteral("Collapse sidebar"));
    QObject::connect(toggle, &QToolButton::clicked, sidebar, [&state, collapsed] {
        // Uses the form this sidebar was built in, not the current setting: a collapsed one always
        // saves false, an expanded one true.
        state.sidebarCollapsed.save(state.prefs(), !collapsed);
    });
    layout->addWidget(toggle, 0, collapsed ? Qt::AlignHCenter : Qt::AlignRight);

    if (!collapsed) {
        auto *title = new QLabel(QStringLiteral("Tavelo"), sidebar);
        QFont font = title->font();
        font.setBold(true);
        font.setPixelSize(15);
        title->setFont(font);
        layout->addWidget(title);
        layout->addSpacing(10);
    }

    QList<QPushButton *> buttons;
    for (const WindowView &view : windowViews()) {
        const int i = view.index;
        const QString &label = view.label;
        // Collapsed, only the first letter fits, "T" for "Tags"; the tooltip carries the full
        // label.
        auto *button = new QPushButton(collapsed ? label.left(1) : label, sidebar);
        button->setObjectName(QStringLiteral("sidebarView%1").arg(i));
        button->setToolTip(label);
        button->setCheckable(true);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: %1; padding: 5px 8px; border: none; border-radius: 6px; }"
            "QPushButton:checked { background: palette(highlight); color: palette(highlighted-text); }")
                                  .arg(collapsed ? QStringLiteral("center") : QStringLiteral("left")));
        QObject::connect(button, &QPushButton::clicked, sidebar, [&state, i] { navigateToView(state, i); });
        layout->addWidget(button);
        buttons.append(button);
    }
    layout->addStretch(1);
    // Owned by the sidebar, so the filter lives exactly as long as the widget it watches.
    sidebar->installEventFilter(new RestyleOnPaletteChange(sidebar));

    // Compares positions in the button list with the view index, so windowViews() has to list its
    // views in index order from 0. An index beyond the list leaves every button unchecked.
    auto mark = [buttons](int page) {
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setChecked(i == page);
    };
    // Sets the marks for the present view; the watch below, tied to the sidebar, handles later
    // changes.
    mark(state.viewIndex.read());
    state.viewIndex.watch(sidebar, mark);
    return sidebar;
}

} // namespace tavelo
