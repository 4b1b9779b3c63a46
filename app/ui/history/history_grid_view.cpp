#include "ui/history/history_grid_view.h"

#include <QDrag>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "history/app_state.h"
#include "ui/history/card_actions.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_list_model.h"

namespace tavelo {

HistoryGridView::HistoryGridView(AppState &state, HistoryListModel &model, HistoryCardDelegate &card, QWidget *parent)
    : HistoryItemView(state, model, NoItemsPlacement::centred, parent), m_card(card)
{
    setObjectName(QStringLiteral("historyGrid"));
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_TranslucentBackground);
    setItemDelegate(&m_card);

    // Cells follow the card width; the look follows the theme and the flags.
    m_state.cardWidth.watch(this, [this](double) { updateCells(); });
    m_state.darkMode.watch(this, [this](bool) { viewport()->update(); });
    m_state.urlFaviconsFlag.watch(this, [this](bool) { viewport()->update(); });
    m_state.smartTypeDetectionFlag.watch(this, [this](bool) {
        m_card.clearKinds();
        viewport()->update();
    });
    // A change of the selection redraws the cards whose membership flipped.
    m_lastSelection = m_state.selectedItems.read();
    m_state.selectedItems.watch(this, [this](const QSet<QString> &selection) {
        selectionChanged(m_lastSelection, selection);
        m_lastSelection = selection;
    });
}

int HistoryGridView::columnsFor(double windowWidth, double cardWidth)
{
    if (cardWidth <= 0)
        return 1;
    return qMax(1, int(std::floor(windowWidth / cardWidth)));
}

QSize HistoryGridView::cellSizeFor(int availableWidth, int columns)
{
    const int width = qMax(1, availableWidth / qMax(1, columns));
    return QSize(width, qMax(1, int(std::lround(width / kCellAspect))));
}

void HistoryGridView::updateCells()
{
    m_columns = columnsFor(windowWidth(), m_state.cardWidth.read());
    // The width the list view lays its rows out in: it always keeps the
    // scroll bar's room (the view style's extent) free, so the bar's coming
    // and going never changes the cells. One pixel less again: a row that
    // reaches the last pixel column wraps.
    const int scrollBarRoom = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    const int available = qMax(1, maximumViewportSize().width() - scrollBarRoom - 1);
    const QSize cell = cellSizeFor(available, m_columns);
    if (cell != gridSize()) {
        m_card.setCellSize(cell);
        setGridSize(cell);
        // A wheel notch (three steps) moves about three quarters of a row.
        verticalScrollBar()->setSingleStep(qMax(16, cell.height() / 4));
    }
}

void HistoryGridView::windowWidthChanged()
{
    updateCells();
}

void HistoryGridView::resizeEvent(QResizeEvent *event)
{
    updateCells();
    QListView::resizeEvent(event);
}

int HistoryGridView::hitPart(const QPoint &pos, const QRect &cell, const ClipboardItem &record) const
{
    return int(m_card.geometry(QRectF(cell), record).hitTest(pos));
}

void HistoryGridView::setHover(const QModelIndex &index, CardPart part)
{
    if (index == m_hoverIndex && part == m_hoverPart)
        return;
    const int oldRow = m_hoverIndex.isValid() ? m_hoverIndex.row() : -1;
    m_hoverIndex = index;
    m_hoverPart = part;
    m_card.setHovered(index.isValid() ? index.row() : -1, part);
    updateRow(oldRow);
    if (index.isValid())
        updateRow(index.row());
    viewport()->setCursor(part == CardPart::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void HistoryGridView::selectionChanged(const QSet<QString> &before, const QSet<QString> &after)
{
    for (const QString &text : before)
        if (!after.contains(text))
            updateRow(m_model.rowOf(text));
    for (const QString &text : after)
        if (!before.contains(text))
            updateRow(m_model.rowOf(text));
}

void HistoryGridView::pointerMoved(const QModelIndex &index, int part)
{
    setHover(index, CardPart(part));
}

void HistoryGridView::partClicked(const ClipboardItem &record, int part, Qt::KeyboardModifiers modifiers)
{
    if (CardPart(part) == CardPart::pinButton)
        onPinPressed(m_state, record);
    else if (CardPart(part) == CardPart::card)
        onCardClicked(m_state, record, modifiers);
}

bool HistoryGridView::dragsEntries() const
{
    return true;
}

bool HistoryGridView::canDragFrom(int part) const
{
    return CardPart(part) == CardPart::card && dragOutAllowed(m_state);
}

void HistoryGridView::leaveEvent(QEvent *event)
{
    setHover(QModelIndex(), CardPart::none);
    QListView::leaveEvent(event);
}

void HistoryGridView::dragEntry(const QModelIndex &index)
{
    const std::optional<ClipboardItem> found = HistoryListModel::recordOf(index);
    if (!found)
        return;
    const ClipboardItem &record = *found;
    std::unique_ptr<QMimeData> mime = dragMimeDataFor(record);
    if (!mime)
        return; // an image whose file is gone: no drag
    auto *drag = new QDrag(this);
    drag->setMimeData(mime.release());
    // The card itself, without its pin button, follows the pointer.
    const QRect cell = visualRect(index);
    const qreal dpr = devicePixelRatioF();
    QPixmap picture(cell.size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        m_card.paintCard(&p, QRectF(QPointF(0, 0), QSizeF(cell.size())), record, false);
    }
    drag->setPixmap(picture);
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - cell.topLeft());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace tavelo
