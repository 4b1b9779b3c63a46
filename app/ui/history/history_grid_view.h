#pragma once

#include <QPersistentModelIndex>

#include "ui/history/card_layout.h"
#include "ui/history/history_item_view.h"

class QMenu;

namespace tavelo {

class HistoryCardDelegate;

// The grid of history cards. The number of columns comes from the window's
// width (sidebar included) divided by the card width setting; the columns
// share the width of the grid, and every cell is 1.35 times as wide as it is
// high. Only the cards in view are drawn. A click copies an entry, Ctrl- and
// Shift-clicks select, a drag carries the entry out; the buttons of the pin
// and of the action row are parts of the card painted by the delegate, and a
// press on one of them is never a click on the card.
class HistoryGridView : public HistoryItemView {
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

    // Lays the cells out again for the current window width and card width.
    void updateCells();

protected:
    void windowWidthChanged() override;
    int hitPart(const QPoint &pos, const QRect &cell, const ClipboardItem &record) const override;
    void partClicked(const ClipboardItem &record, int part, Qt::KeyboardModifiers modifiers) override;
    void pointerMoved(const QModelIndex &index, int part) override;
    void pressChanged(const QModelIndex &index, int part) override;
    bool dragsEntries() const override;
    bool canDragFrom(int part) const override;
    void dragEntry(const QModelIndex &index) override;

    void resizeEvent(QResizeEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // Right-click: the card's actions (on the selection when the card is in it).
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Delete deletes the selection (else the current card), Ctrl+A selects
    // every shown entry, Return copies the current card, the menu key opens
    // its context menu; arrows move the current card.
    void keyPressEvent(QKeyEvent *event) override;

public:
    // The context menu of a card (the caller shows and frees it).
    QMenu *cardContextMenu(const ClipboardItem &record);

private:
    void setHover(const QModelIndex &index, CardPart part);
    void rowsMoved();
    void selectionChanged(const QSet<RecordKey> &before, const QSet<RecordKey> &after);

    HistoryCardDelegate &m_card;
    int m_columns = 1;

    QPersistentModelIndex m_hoverIndex;
    CardPart m_hoverPart = CardPart::none;
    QPersistentModelIndex m_pressIndex;
    CardPart m_pressPart = CardPart::none;
    QSet<RecordKey> m_lastSelection;
};

} // namespace tavelo
