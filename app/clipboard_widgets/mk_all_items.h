#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include "expandable_clipboard_item_widget.h"
#include "support/window_width_follower.h"

class QLabel;

namespace tavelo {

class AppState;
class DecodedImageCache;
class HistoryListModel;

// The expandable list: every entry as a box a fifth of the window wide,
// flowing left to right and on to the next line. A click on an entry copies
// it (Alt or the always-trim setting trims); a click on its header expands or
// collapses a long text; the header's buttons copy, pin and delete.
class MkAllItems : public QListView {
    Q_OBJECT
public:
    MkAllItems(AppState &state, HistoryListModel &model, DecodedImageCache &images, QWidget *parent = nullptr);

    ExpandableClipboardItemWidget &entry() { return m_entry; }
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
    ExpandablePart _partAt(const QPoint &pos, QModelIndex *index) const;
    void _activate(ExpandablePart part, const ClipboardItem &record, Qt::KeyboardModifiers modifiers);
    void _updateEmptyState();

    AppState &m_state;
    HistoryListModel &m_model;
    ExpandableClipboardItemWidget m_entry;
    QLabel *m_noItems = nullptr;
    WindowWidthFollower *m_windowWidth;
    QPersistentModelIndex m_pressIndex;
    ExpandablePart m_pressPart = ExpandablePart::none;
};

} // namespace tavelo
