/*
 * Lays snippets out as equal cards and turns clicks into signals carrying a row. layoutCells()
 * derives the cell from the available width, and the delegate reads the same m_cell for its size
 * hint. The mouse handlers replace those of QListView and ask the delegate which part was hit, so
 * changing the store is left to whoever receives the signals.
 */
#include "ui/history/snippet_grid_view.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

#include <cmath>

#include "ui/history/card_style.h"
#include "ui/history/snippet_list_model.h"

namespace tavelo {

SnippetGridView::SnippetGridView(SnippetListModel *model, std::function<bool()> dark, QWidget *parent)
    : QListView(parent)
{
    setObjectName(QStringLiteral("snippetsGrid"));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    styleSlimScrollBar(verticalScrollBar());
    // The delegate is a child of this view, so the captured pointer stays valid for as long as the
    // delegate can call it.
    setItemDelegate(new SnippetCardDelegate(
        std::move(dark), [this] { return m_cell; }, this));
    setModel(model);
    layoutCells();
}

void SnippetGridView::layoutCells()
{
    // The width the list view lays rows out in: it keeps room for the
    // scroll bar whether shown or not (so it never blinks), and wraps a row
    // once it would reach the last pixel column.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarOverlap, nullptr, verticalScrollBar())
        ? 0
        : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    // For a viewport 1000 wide and a scroll bar of 14, 985 remain. Rounding 985 / 310 up gives 4
    // columns, each 246 wide and 182 high. Rounding down would give 3 columns wider than the
    // maximum.
    const int available = qMax(1, maximumViewportSize().width() - scrollBar - 1);
    const int columns = qMax(1, int(std::ceil(double(available) / kMaxCellWidth)));
    const int width = qMax(1, available / columns);
    const QSize cell(width, qMax(1, int(std::lround(width / kCellAspect))));
    // The grid size is compared as well because m_cell starts with a default before any grid is
    // set; a first layout that yields just that size must still be applied.
    if (cell == m_cell && gridSize() == cell)
        return;
    m_cell = cell;
    setGridSize(cell);
    // One scroll step moves about a sixth of a card.
    verticalScrollBar()->setSingleStep(qMax(1, cell.height() / 6));
    doItemsLayout();
}

void SnippetGridView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    layoutCells();
}

QRect SnippetGridView::partRect(int row, SnippetCardDelegate::Part part) const
{
    const QRect cell = visualRect(model()->index(row, 0));
    // Rounds outwards to whole pixels, so the result covers the entire part.
    return SnippetCardDelegate::partRect(cell, part).toAlignedRect();
}

void SnippetGridView::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // no selection, no drag: a card acts on release
}

// Mouse tracking, turned on in the constructor, brings these events without a pressed button. The
// arrow returns over the margins between cards.
void SnippetGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onCard = index.isValid()
        && SnippetCardDelegate::partAt(visualRect(index), event->position().toPoint())
            != SnippetCardDelegate::Part::none;
    viewport()->setCursor(onCard ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SnippetGridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return;
    // Modifier keys change nothing.
    switch (SnippetCardDelegate::partAt(visualRect(index), pos)) {
    case SnippetCardDelegate::Part::deleteButton:
        Q_EMIT deleteRequested(index.row());
        break;
    case SnippetCardDelegate::Part::copyButton:
    // The card's whole surface copies, apart from the Delete button.
    case SnippetCardDelegate::Part::card:
        Q_EMIT copyRequested(index.row());
        break;
    case SnippetCardDelegate::Part::none:
        break;
    }
}

} // namespace tavelo
