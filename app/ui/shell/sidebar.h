#pragma once

#include <QList>
#include <QWidget>

#include "ui/common/screen_context.h"

class QLabel;
class QToolButton;

namespace tavelo {

class CaptureWidget;
class SidebarViewButton;
class Spinner;

// Switches the window to view `index` of the view table (0 to 7): the filter
// of a history view (the other pages leave it as it was), no tag, then the
// page. Any other index changes nothing.
void navigateSidebar(AppState &state, int index);

// Drops the selected tag as soon as no record of the history carries it any
// more (deleted or untagged); the page stays. Ends with `context`.
void attachStaleTagGuard(AppState &state, QObject *context);

// The left column of the window in one of its two forms. Expanded: the
// collapse toggle, the title, the search field, the text-recognition
// progress, the eight views with the counts of the history views, and the
// foot entry (feature requests, the support address and the version).
// Collapsed: the expand toggle, the eight views as icon buttons with their
// counts in the tooltips, and the foot button. The current place is marked:
// the current view, or, while the history is narrowed to a tag, the tag (an
// entry under "Tags" in the expanded form, "Tags" itself when collapsed). Both forms host the capture
// component, which restarts the run's one capture when a form is built.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(ScreenContext context, bool collapsed, QWidget *parent = nullptr);

    bool isCollapsed() const { return m_collapsed; }
    CaptureWidget *captureWidget() const { return m_capture; }
    SidebarViewButton *viewButton(int index) const { return m_views.value(index); }
    // The entry under "Tags" that names the tag the history is narrowed to
    // (expanded form only; shown only then).
    SidebarViewButton *tagEntry() const { return m_tagEntry; }
    QWidget *progressLine() const { return m_progress; }

Q_SIGNALS:
    // The foot entry was chosen while feature requests are on.
    void requestFeatureClicked();

private:
    QWidget *buildToggle();
    QWidget *buildProgressLine();
    QWidget *buildExpandedFoot();
    QWidget *buildCollapsedFoot();
    void buildViews(QWidget *into, bool collapsed);
    void refreshCounts();
    void markCurrent();
    void chooseFoot();

    ScreenContext m_context;
    bool m_collapsed;
    QList<SidebarViewButton *> m_views;
    SidebarViewButton *m_tagEntry = nullptr;
    CaptureWidget *m_capture = nullptr;
    QWidget *m_progress = nullptr;
};

} // namespace tavelo
