/*
 * Shows the history as a grid of cards and turns mouse and keyboard input into actions on records.
 * The base view reports hits, presses, clicks and drags as plain part numbers, which are card
 * parts cast to int; the delegate supplies the geometry behind them and draws the result. Hover
 * and press are held twice, here as persistent indexes that follow their record and in the
 * delegate as row numbers, so each change has to update both and repaint the rows touched. Cell
 * size is likewise set in the delegate and the list view together. Most other redraws come from
 * watching the shared application state.
 */
#include "ui/history/history_grid_view.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>

#include "capture/app_state.h"
#include "capture/copy_item_to_clipboard.h"
#include "history/card_selection.h"
#include "history/history_store.h"
#include "ui/common/icons.h"
#include "ui/history/bulk_actions.h"
#include "ui/history/card_actions.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_source.h"
#include "ui/history/tag_editor_dialog.h"

namespace tavelo {

HistoryGridView::HistoryGridView(AppState &state, HistoryListModel &model, HistoryCardDelegate &card, QWidget *parent)
    : HistoryItemView(state, model, NoItemsPlacement::centred, parent)
    , m_card(card)
{
    setObjectName(QStringLiteral("historyGrid"));
    // Lets the list view measure one item for all of them, which holds because the delegate's size
    // hint is the same for each index.
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_TranslucentBackground);
    setItemDelegate(&m_card);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // No ring at first; it appears once the keyboard moves the current card.
    m_card.setShowFocus(false);

    // Cells follow the card width; the look follows the theme and the flags.
    m_state.cardWidth.watch(this, [this](double) { updateCells(); });
    m_state.darkMode.watch(this, [this](bool) { viewport()->update(); });
    m_state.urlFaviconsFlag.watch(this, [this](bool) { viewport()->update(); });
    m_state.smartTypeDetectionFlag.watch(this, [this](bool) {
        // Kinds cached under the old flag value must go before the repaint, or the cards would
        // keep them.
        m_card.clearKinds();
        viewport()->update();
    });
    // The delegate knows the hovered and the pressed card by their rows.
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &HistoryGridView::rowsMoved);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &HistoryGridView::rowsMoved);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, &HistoryGridView::rowsMoved);
    connect(&m_model, &QAbstractItemModel::modelReset, this, &HistoryGridView::rowsMoved);
    // A change of the selection redraws the cards whose membership flipped.
    m_lastSelection = m_state.selectedItems.read();
    m_state.selectedItems.watch(this, [this](const QSet<RecordKey> &selection) {
        selectionChanged(m_lastSelection, selection);
        m_lastSelection = selection;
    });
}

// The number of whole cards that fit, but at least one: 1000 / 310 gives 3, and 200 / 310 gives 0
// and is raised to 1. A width of zero or less would break the division and also means one column.
int HistoryGridView::columnsFor(double windowWidth, double cardWidth)
{
    if (cardWidth <= 0)
        return 1;
    return qMax(1, int(std::floor(windowWidth / cardWidth)));
}

// The width is rounded down, so a full row cannot exceed the space: 985 in 3 columns gives 328,
// using 984. The lower bounds keep the cell valid in a window without room.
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
    // A viewport 1000 wide with a bar of 14 leaves 985.
    const int available = qMax(1, maximumViewportSize().width() - scrollBarRoom - 1);
    const QSize cell = cellSizeFor(available, m_columns);
    // Setting the grid size makes the list view lay out all its items again, so an unchanged cell
    // is left alone. The delegate is told first, so that layout already finds the new size.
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
    // Comes before the base class, so the list view handles the resize with the new grid size.
    updateCells();
    QListView::resizeEvent(event);
}

// Uses the delegate's geometry, so a hit matches what is painted. The int returned comes back to
// the handlers below, which cast it to CardPart.
int HistoryGridView::hitPart(const QPoint &pos, const QRect &cell, const ClipboardItem &record) const
{
    return int(m_card.geometry(QRectF(cell), record).hitTest(pos));
}

void HistoryGridView::setHover(const QModelIndex &index, CardPart part)
{
    // The pointer moves often within one part; leaving here saves repaints.
    if (index == m_hoverIndex && part == m_hoverPart)
        return;
    // Read before the index is replaced, because the card left behind must be repainted too to
    // lose its highlight.
    const int oldRow = m_hoverIndex.isValid() ? m_hoverIndex.row() : -1;
    m_hoverIndex = index;
    m_hoverPart = part;
    m_card.setHovered(index.isValid() ? index.row() : -1, part);
    updateRow(oldRow);
    if (index.isValid())
        updateRow(index.row());
    viewport()->setCursor(part == CardPart::none ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // A tooltip of the part left behind goes; the new part's comes with the help event.
    if (part == CardPart::none || part == CardPart::card)
        QToolTip::hideText();
}

void HistoryGridView::rowsMoved()
{
    // The pressed card follows its record. Another card may now lie under
    // the pointer: the hover is found again when the pointer next moves.
    const bool pressed = m_pressIndex.isValid();
    m_card.setPressed(pressed ? m_pressIndex.row() : -1, pressed ? m_pressPart : CardPart::none);
    m_hoverIndex = QPersistentModelIndex();
    m_hoverPart = CardPart::none;
    m_card.setHovered(-1, CardPart::none);
}

// Repaints only the difference of the two sets: going from {a, b} to {b, c} touches a and c, and b
// stays as it is.
void HistoryGridView::selectionChanged(const QSet<RecordKey> &before, const QSet<RecordKey> &after)
{
    for (const RecordKey &key : before)
        if (!after.contains(key))
            updateRow(m_model.rowOf(key));
    for (const RecordKey &key : after)
        if (!before.contains(key))
            updateRow(m_model.rowOf(key));
}

void HistoryGridView::pointerMoved(const QModelIndex &index, int part)
{
    setHover(index, CardPart(part));
}

void HistoryGridView::pressChanged(const QModelIndex &index, int part)
{
    const int oldRow = m_pressIndex.isValid() ? m_pressIndex.row() : -1;
    // Either no part or no valid index ends the press; index, part and delegate are then cleared
    // together.
    const bool pressed = part != kNoPart && index.isValid();
    m_pressIndex = pressed ? QPersistentModelIndex(index) : QPersistentModelIndex();
    m_pressPart = pressed ? CardPart(part) : CardPart::none;
    m_card.setPressed(pressed ? index.row() : -1, m_pressPart);
    if (pressed) {
        // The pressed card becomes the current one, without the keyboard's ring.
        m_card.setShowFocus(false);
        setCurrentIndex(index);
    }
    // Old and new row may differ, so both are repainted: one loses the pressed look, the other
    // gains it.
    updateRow(oldRow);
    updateRow(pressed ? index.row() : -1);
}

void HistoryGridView::partClicked(const ClipboardItem &record, int part, Qt::KeyboardModifiers modifiers)
{
    const CardPart clicked = CardPart(part);
    // The pin and the card's surface have handlers of their own; a click on no part does nothing,
    // and the remaining parts are buttons of the action row, whose effect may depend on the
    // content kind.
    if (clicked == CardPart::pinButton)
        onPinPressed(m_state, record);
    else if (clicked == CardPart::card)
        onCardClicked(m_state, record, modifiers);
    else if (clicked != CardPart::none)
        onCardActionPressed(this, m_state, record, m_card.contentKind(record), clicked, modifiers);
}

void HistoryGridView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    const std::optional<ClipboardItem> found = HistoryListModel::recordOf(index);
    if (!found)
        return;
    // popup() returns at once and the user picks later, when the model may have changed; the
    // menu's actions therefore hold copies of the record, not an index.
    const ClipboardItem record = *found;
    QMenu *menu = cardContextMenu(record);
    // Each request builds a new menu, so it is deleted on closing instead of piling up as a child
    // of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// Builds the menu without showing it. The view is its parent, but a caller that pops it up should
// set it to delete itself on closing.
QMenu *HistoryGridView::cardContextMenu(const ClipboardItem &record)
{
    // Pin, tags and delete act on the selection when the card is part of it.
    const QSet<RecordKey> &selection = m_state.selectedItems.read();
    const bool onSelection = selection.contains(record.key());
    const QColor grey(0xFF8E8E93u);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("cardContextMenu"));
    const DetectedContent kind = m_card.contentKind(record);
    // The trim setting is read when the action runs, not when the menu is built.
    menu->addAction(symbolQIcon(QStringLiteral("doc.on.doc"), grey), QStringLiteral("Copy"), this,
        [this, record] { copyItemToClipboard(m_state, record, m_state.alwaysTrimCopiedText.read()); });
    if (record.isText())
        menu->addAction(
            QStringLiteral("Copy trimmed"), this, [this, record] { copyItemToClipboard(m_state, record, true); });
    menu->addSeparator();
    // The bulk actions capture no records: they work on the selection as it is when they run. The
    // label says "Unpin 3" only if all selected entries are pinned; a mix says "Pin 3".
    if (onSelection) {
        const SelectionSummary summary = summarizeSelection(selection, m_state.historyStore().read());
        const QString n = QString::number(summary.count);
        menu->addAction(symbolQIcon(QStringLiteral("pin"), grey),
            (summary.allPinned ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + n, this,
            [this] { bulkPin(m_state); });
        menu->addAction(symbolQIcon(QStringLiteral("tag"), grey), QStringLiteral("Tag ") + n + QStringLiteral("…"),
            this, [this] { showBulkTagDialog(this, m_state); });
    } else {
        menu->addAction(symbolQIcon(QStringLiteral("pin"), grey),
            record.pinned() ? QStringLiteral("Unpin") : QStringLiteral("Pin"), this,
            [this, record] { onPinPressed(m_state, record); });
        menu->addAction(symbolQIcon(QStringLiteral("tag"), grey), QStringLiteral("Tags…"), this,
            [this, record] { showTagEditor(this, m_state, record); });
    }
    if (record.isText())
        menu->addAction(symbolQIcon(QStringLiteral("bookmark"), grey), QStringLiteral("Save as snippet"), this,
            [this, record] { saveItemAsSnippet(m_state, record); });
    // The tooltip of the card's content button doubles as the label; an empty one means this kind
    // offers no such action, and the menu has no entry for it.
    if (const QString tip = cardPartTooltip(CardPart::contentAction, kind, false); record.isText() && !tip.isEmpty())
        menu->addAction(tip, this, [this, kind] { runContentAction(m_state, kind); });
    menu->addAction(symbolQIcon(QStringLiteral("arrow.up.forward.square"), grey), QStringLiteral("Open"), this,
        [this, record] { openItem(this, m_state, record); });
    menu->addSeparator();
    if (onSelection)
        menu->addAction(symbolQIcon(QStringLiteral("xmark"), grey), QStringLiteral("Delete %1").arg(selection.size()),
            this, [this] { requestBulkDelete(this, m_state); });
    else
        menu->addAction(symbolQIcon(QStringLiteral("xmark"), grey), QStringLiteral("Delete"), this,
            [this, record] { requestDeleteItem(this, m_state, record); });
    return menu;
}

void HistoryGridView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const std::optional<ClipboardItem> record = HistoryListModel::recordOf(current);
    // Selects what the current search and filters show, including cards scrolled out of view.
    // Being first, it works without a current card.
    if (event->matches(QKeySequence::SelectAll)) {
        QSet<RecordKey> all;
        for (const ClipboardItem &item : shownHistory(m_state))
            all.insert(item.key());
        m_state.selectedItems.write(all);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        // A selection takes precedence over the current card, even if that card is not part of it.
        if (!m_state.selectedItems.read().isEmpty())
            requestBulkDelete(this, m_state);
        else if (record)
            requestDeleteItem(this, m_state, *record);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (record)
            copyItem(m_state, *record, event->modifiers());
        return;
    case Qt::Key_Menu:
        if (record) {
            QMenu *menu = cardContextMenu(*record);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // There is no pointer position to go by, so the menu opens at the middle of the
            // current card.
            menu->popup(viewport()->mapToGlobal(visualRect(current).center()));
        }
        return;
    default:
        break;
    }
    // Arrow keys and paging move the current card; its ring shows from now on.
    m_card.setShowFocus(true);
    HistoryItemView::keyPressEvent(event);
    // `current` still names the card from before the key press; the ring leaves that row and
    // enters the new one, so both are repainted.
    updateRow(current.row());
    updateRow(currentIndex().row());
}

bool HistoryGridView::dragsEntries() const
{
    return true;
}

bool HistoryGridView::canDragFrom(int part) const
{
    // Only the card's surface starts a drag, so a press on a button that slips a little does not
    // carry the entry away.
    return CardPart(part) == CardPart::card && dragOutAllowed(m_state);
}

void HistoryGridView::leaveEvent(QEvent *event)
{
    // No move event arrives once the pointer is outside, so the highlight is cleared here.
    setHover(QModelIndex(), CardPart::none);
    QListView::leaveEvent(event);
}

void HistoryGridView::dragEntry(const QModelIndex &index)
{
    // A copy of the record, which stays valid while exec() below runs its own event loop and the
    // model may change.
    const std::optional<ClipboardItem> found = HistoryListModel::recordOf(index);
    if (!found)
        return;
    const ClipboardItem &record = *found;
    std::unique_ptr<QMimeData> mime = dragMimeDataFor(record);
    if (!mime)
        return; // an image whose file is gone: no drag
    auto *drag = new QDrag(this);
    // QDrag takes ownership of the data, hence release().
    drag->setMimeData(mime.release());
    // The card itself, without its pin button, follows the pointer.
    const QRect cell = visualRect(index);
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels and then marked with the ratio: a cell of 300 x 200 at a ratio of 2
    // gets 600 x 400 pixels but is painted in cell coordinates.
    QPixmap picture(cell.size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        // The block ends the painter before the pixmap is handed over, as a pixmap should not be
        // copied while it is being painted on.
        m_card.paintCard(&p, QRectF(QPointF(0, 0), QSizeF(cell.size())), record, false);
    }
    drag->setPixmap(picture);
    // The pointer's place within the cell, so the picture appears exactly over the card and does
    // not jump when the drag starts.
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - cell.topLeft());
    // Blocks until the drop or its cancelling. Copying is the only action offered, so a target
    // cannot ask for a move and the entry stays in the history.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace tavelo
