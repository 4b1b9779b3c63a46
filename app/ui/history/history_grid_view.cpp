#include "ui/history/history_grid_view.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "ui/history/card_actions.h"
#include "ui/history/card_style.h"
#include "ui/history/history_list_model.h"
#include "history/app_state.h"
#include "ui/history/history_card_delegate.h"

namespace tavelo {

HistoryGridView::HistoryGridView(AppState &state, HistoryListModel &model, HistoryCardDelegate &card, QWidget *parent)
    : QListView(parent), m_state(state), m_model(model), m_card(card),
      m_windowWidth(new WindowWidthFollower(this, [this] { updateCells(); }))
{
    setObjectName(QStringLiteral("historyGrid"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    styleSlimScrollBar(verticalScrollBar());
    setItemDelegate(&m_card);
    setModel(&m_model);

    m_noItems = new QLabel(QStringLiteral("No items"), this);
    m_noItems->setObjectName(QStringLiteral("noItemsLabel"));
    m_noItems->setAlignment(Qt::AlignCenter);
    m_noItems->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *overlay = new QVBoxLayout(viewport());
    overlay->addWidget(m_noItems);

    connect(&m_model, &QAbstractItemModel::modelReset, this, &HistoryGridView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &HistoryGridView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &HistoryGridView::updateEmptyState);
    updateEmptyState();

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

bool HistoryGridView::showsNoItems() const
{
    return m_noItems->isVisibleTo(const_cast<HistoryGridView *>(this));
}

void HistoryGridView::updateEmptyState()
{
    m_noItems->setVisible(m_model.rowCount() == 0);
}

void HistoryGridView::updateCells()
{
    const double windowWidth = m_windowWidth->windowWidth();
    m_columns = columnsFor(windowWidth, m_state.cardWidth.read());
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

void HistoryGridView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_windowWidth->attach();
    updateCells();
}

void HistoryGridView::resizeEvent(QResizeEvent *event)
{
    updateCells();
    QListView::resizeEvent(event);
}

CardPart HistoryGridView::partAt(const QPoint &pos, QModelIndex *index) const
{
    const QModelIndex at = indexAt(pos);
    if (index)
        *index = at;
    if (!at.isValid())
        return CardPart::none;
    return m_card.geometry(QRectF(visualRect(at)), m_model.itemAt(at.row())).hitTest(pos);
}

void HistoryGridView::refreshRecord(const QString &text)
{
    updateRow(m_model.rowOf(text));
}

void HistoryGridView::updateRow(int row)
{
    if (row >= 0 && row < m_model.rowCount())
        viewport()->update(visualRect(m_model.index(row)));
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

void HistoryGridView::mousePressEvent(QMouseEvent *event)
{
    m_press = {};
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QModelIndex index;
    const CardPart part = partAt(event->position().toPoint(), &index);
    if (part != CardPart::none)
        m_press = {QPersistentModelIndex(index), part, event->position().toPoint()};
    event->accept();
}

void HistoryGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_press.index.isValid() && (event->buttons() & Qt::LeftButton)) {
        if (m_press.part == CardPart::card && (pos - m_press.pos).manhattanLength() >= QApplication::startDragDistance()
            && dragOutAllowed(m_state)) {
            const QModelIndex index = m_press.index;
            m_press = {};
            startDrag(index);
        }
        event->accept();
        return;
    }
    QModelIndex index;
    const CardPart part = partAt(pos, &index);
    setHover(index, part);
    event->accept();
}

void HistoryGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const Press press = m_press;
    m_press = {};
    event->accept();
    if (event->button() != Qt::LeftButton || !press.index.isValid())
        return;
    QModelIndex index;
    const CardPart part = partAt(event->position().toPoint(), &index);
    if (index != press.index || part != press.part)
        return;
    const ClipboardItem record = m_model.itemAt(index.row());
    if (part == CardPart::pinButton)
        onPinPressed(m_state, record);
    else if (part == CardPart::card)
        onCardClicked(m_state, record, event->modifiers());
}

void HistoryGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void HistoryGridView::leaveEvent(QEvent *event)
{
    setHover(QModelIndex(), CardPart::none);
    QListView::leaveEvent(event);
}

void HistoryGridView::startDrag(const QModelIndex &index)
{
    const ClipboardItem record = m_model.itemAt(index.row());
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
