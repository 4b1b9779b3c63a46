#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include "ui/history/card_layout.h"
#include "ui/common/window_width_follower.h"

class QLabel;

namespace tavelo {

class AppState;
class HistoryListModel;
class HistoryCardDelegate;

// The grid of history cards. The number of columns comes from the window's
// width (sidebar included) divided by the card width setting; the columns
// share the width of the grid, and every cell is 1.35 times as wide as it is
// high. Only the cards in view are drawn. A click copies an entry, Ctrl- and
// Shift-clicks select, a drag carries the entry out.
class HistoryGridView : public QListView {
    Q_OBJECT
public:
    static constexpr double kCellAspect = 1.35;

    HistoryGridView(AppState &state, HistoryListModel &model, HistoryCardDelegate &card, QWidget *parent = nullptr);

    // The window's width divided by the card width, rounded down; at least 1.
    static int columnsFor(double windowWidth, double cardWidth);
    // Equal shares of the width, 1.35 times as wide as high.
    static QSize cellSizeFor(int availableWidth, int columns);

    int columns() const { return m_columns; }
    QSize cellSize() const { return gridSize(); }
    bool showsNoItems() const;

    // Redraws the card of a record (its image has arrived).
    void refreshRecord(const QString &text);

    // Lays the cells out again for the current window width and card width.
    void updateCells();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    CardPart partAt(const QPoint &pos, QModelIndex *index) const;
    void setHover(const QModelIndex &index, CardPart part);
    void startDrag(const QModelIndex &index);
    void updateRow(int row);
    void selectionChanged(const QSet<QString> &before, const QSet<QString> &after);
    void updateEmptyState();

    AppState &m_state;
    HistoryListModel &m_model;
    HistoryCardDelegate &m_card;
    QLabel *m_noItems = nullptr;
    WindowWidthFollower *m_windowWidth;
    int m_columns = 1;

    struct Press {
        QPersistentModelIndex index;
        CardPart part = CardPart::none;
        QPoint pos;
    };
    Press m_press;
    QPersistentModelIndex m_hoverIndex;
    CardPart m_hoverPart = CardPart::none;
    QSet<QString> m_lastSelection;
};

} // namespace tavelo
