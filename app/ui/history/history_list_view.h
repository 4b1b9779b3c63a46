#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include "ui/history/history_list_delegate.h"
#include "ui/common/window_width_follower.h"

class QLabel;

namespace tavelo {

class AppState;
class DecodedImageCache;
class HistoryListModel;

// The expandable list: every entry as a box a fifth of the window wide,
// flowing left to right and on to the next line. A click on an entry copies
// it (Alt or the always-trim setting trims); a click on its header expands or
// collapses a long text; the header's buttons copy, pin and delete.
class HistoryListView : public QListView {
    Q_OBJECT
public:
    HistoryListView(AppState &state, HistoryListModel &model, DecodedImageCache &images, QWidget *parent = nullptr);

    HistoryListDelegate &entry() { return m_entry; }
    bool showsNoItems() const;
    void refreshRecord(const QString &text);
    void updateItemWidth();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    ExpandablePart partAt(const QPoint &pos, QModelIndex *index) const;
    void activatePart(ExpandablePart part, const ClipboardItem &record, Qt::KeyboardModifiers modifiers);
    void updateEmptyState();

    AppState &m_state;
    HistoryListModel &m_model;
    HistoryListDelegate m_entry;
    QLabel *m_noItems = nullptr;
    WindowWidthFollower *m_windowWidth;
    QPersistentModelIndex m_pressIndex;
    ExpandablePart m_pressPart = ExpandablePart::none;
};

} // namespace tavelo
