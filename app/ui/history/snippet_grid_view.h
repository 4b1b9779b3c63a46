#pragma once

#include <QListView>

#include "ui/history/snippet_card_delegate.h"

namespace tavelo {

class SnippetListModel;

// The snippets as a grid of cards, left to right then top to bottom: as
// many columns as keep every cell at most 310 wide (the width shared
// equally), each cell 1.35 times as wide as high, no spacing. A click on a
// card's "Copy" or "Delete" button, or anywhere else on the card, is told by
// the signals with the snippet's row.
class SnippetGridView : public QListView {
    Q_OBJECT
public:
    SnippetGridView(SnippetListModel *model, std::function<bool()> dark, QWidget *parent = nullptr);

    static constexpr int kMaxCellWidth = 310;
    static constexpr double kCellAspect = 1.35;

    QSize cellSize() const { return m_cell; }
    // Where a part of the card of `row` lies, in viewport coordinates.
    QRect partRect(int row, SnippetCardDelegate::Part part) const;

Q_SIGNALS:
    void copyRequested(int row);
    void deleteRequested(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void layoutCells();

    QSize m_cell { kMaxCellWidth, int(kMaxCellWidth / kCellAspect) };
};

} // namespace tavelo
