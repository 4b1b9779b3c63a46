/*
 * Shows the history as wrapping boxes and turns mouse events into actions on a record. The
 * delegate m_entry holds the box width, the pressed part and the expanded panels, and tells which
 * part lies under a point; the view updates it and then asks for a repaint or a new layout. A
 * click takes two events: the press remembers entry and part, and the release calls _activate only
 * if it lands on the same ones.
 */
#include "mk_all_items.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "card_style.h"
#include "functions/copy_item_to_clipboard.h"
#include "history_list_model.h"
#include "providers/app_state.h"
#include "providers/clipboard_items_notifier.h"

namespace tavelo {

// m_entry is declared before m_windowWidth, so the delegate exists by the time the follower's
// callback sets a width on it.
MkAllItems::MkAllItems(AppState &state, HistoryListModel &model, DecodedImageCache &images, QWidget *parent)
    : QListView(parent), m_state(state), m_model(model), m_entry(state, images),
      m_windowWidth(new WindowWidthFollower(this, [this] { updateItemWidth(); }))
{
    setObjectName(QStringLiteral("expandableList"));
    setViewMode(QListView::ListMode);
    // With wrapping, the boxes run side by side and break at the viewport's edge; Adjust places
    // them again after a resize.
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(0);
    // The view's own selection, editing and focus are off, as clicks are handled in the mouse
    // handlers below.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and the cursor would not follow
    // a plain hover.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    styleSlimScrollBar(verticalScrollBar());
    setItemDelegate(&m_entry);
    setModel(&m_model);

    // "No items" sits at the top, right below the bars.
    m_noItems = new QLabel(QStringLiteral("No items"), this);
    m_noItems->setObjectName(QStringLiteral("noItemsLabel"));
    m_noItems->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *overlay = new QVBoxLayout(viewport());
    overlay->setContentsMargins(12, 8, 12, 8);
    overlay->addWidget(m_noItems, 0, Qt::AlignTop | Qt::AlignLeft);

    // A change in the number of rows arrives by one of these three signals.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &MkAllItems::_updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &MkAllItems::_updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &MkAllItems::_updateEmptyState);
    // Expanded panels keep their state while their entry keeps its text.
    auto prune = [this] {
        // Collecting the texts walks the whole history, so it is skipped while no panel is open.
        if (!m_entry.hasExpanded())
            return;
        QSet<QString> texts;
        for (const ClipboardItem &item : m_model.items())
            texts.insert(item.text());
        m_entry.keepOnly(texts);
    };
    // Insertions are left out, since they take no entry away.
    connect(&m_model, &QAbstractItemModel::modelReset, this, prune);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, prune);
    // Pin changes draw another icon; the accent colour draws the buttons.
    m_state.accentColorProvider.watch(this, [this](AccentColor) { viewport()->update(); });
    // The signals tell only of later changes; the rows already in the model are counted here.
    _updateEmptyState();
}

bool MkAllItems::showsNoItems() const
{
    // Asks whether the label would show if the list did, so the answer also holds while the screen
    // is hidden.
    return m_noItems->isVisibleTo(const_cast<MkAllItems *>(this));
}

void MkAllItems::_updateEmptyState()
{
    m_noItems->setVisible(m_model.rowCount() == 0);
}

// Repaints the one box with this text; a text that is not in the model is passed over.
void MkAllItems::refreshRecord(const QString &text)
{
    const int row = m_model.rowOf(text);
    if (row >= 0)
        viewport()->update(visualRect(m_model.index(row)));
}

void MkAllItems::updateItemWidth()
{
    const int windowWidth = m_windowWidth->windowWidth();
    // Cut to whole pixels and kept at 40 or more: with a factor of 0.2, a window of 1000 gives
    // 200, and one of 150 gives 40 instead of 30.
    const int width = qMax(40, int(windowWidth * ExpandableClipboardItemWidget::kWidthFactor));
    if (width != m_entry.itemWidth()) {
        m_entry.setItemWidth(width);
        // The delayed layout runs from the event loop, so several changes in one turn cost one
        // layout.
        scheduleDelayedItemsLayout();
    }
}

void MkAllItems::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_windowWidth->attach();
    updateItemWidth();
}

// `pos` is in viewport coordinates. `index` may be null; otherwise it is set in either case, and
// is invalid when no box lies there.
ExpandablePart MkAllItems::_partAt(const QPoint &pos, QModelIndex *index) const
{
    const QModelIndex at = indexAt(pos);
    if (index)
        *index = at;
    if (!at.isValid())
        return ExpandablePart::none;
    return m_entry.hitTest(QRectF(visualRect(at)), m_model.itemAt(at.row()), pos);
}

void MkAllItems::mousePressEvent(QMouseEvent *event)
{
    // Cleared for any button, so a right press also drops a left press still waiting for its
    // release.
    m_pressIndex = QPersistentModelIndex();
    m_pressPart = ExpandablePart::none;
    if (event->button() == Qt::LeftButton) {
        QModelIndex index;
        m_pressPart = _partAt(event->position().toPoint(), &index);
        // Kept as a persistent index: when rows come or go before the release, it moves with its
        // entry or turns invalid.
        m_pressIndex = index;
        if (index.isValid()) {
            m_entry.setPressed(index.row(), m_pressPart);
            viewport()->update(visualRect(index));
        }
    }
    event->accept();
}

void MkAllItems::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press, so without it the second of two quick clicks
    // would do nothing.
    mousePressEvent(event);
}

void MkAllItems::mouseMoveEvent(QMouseEvent *event)
{
    const ExpandablePart part = _partAt(event->position().toPoint(), nullptr);
    // The header counts as a button, while the body keeps the arrow although a click there copies.
    const bool button = part == ExpandablePart::copyButton || part == ExpandablePart::pinButton
        || part == ExpandablePart::deleteButton || part == ExpandablePart::header;
    viewport()->setCursor(part == ExpandablePart::none ? Qt::ArrowCursor
                                                       : (button ? Qt::PointingHandCursor : Qt::ArrowCursor));
    event->accept();
}

void MkAllItems::mouseReleaseEvent(QMouseEvent *event)
{
    // Copied and cleared first, so that no early return below leaves a press behind.
    const QPersistentModelIndex pressed = m_pressIndex;
    const ExpandablePart pressedPart = m_pressPart;
    m_pressIndex = QPersistentModelIndex();
    m_pressPart = ExpandablePart::none;
    m_entry.setPressed(-1, ExpandablePart::none);
    if (pressed.isValid())
        viewport()->update(visualRect(pressed));
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    QModelIndex index;
    const ExpandablePart part = _partAt(event->position().toPoint(), &index);
    // Pressing the pin button and letting go over the delete button does nothing.
    if (index != pressed || part != pressedPart || part == ExpandablePart::none)
        return;
    _activate(part, m_model.itemAt(index.row()), event->modifiers());
}

void MkAllItems::_activate(ExpandablePart part, const ClipboardItem &record, Qt::KeyboardModifiers modifiers)
{
    const bool trim = modifiers.testFlag(Qt::AltModifier) || m_state.alwaysTrimCopiedTextProvider.read();
    ClipboardItemsNotifier &store = m_state.clipboardNotifierProvider();
    switch (part) {
    case ExpandablePart::body:
    case ExpandablePart::copyButton:
        copyItemToClipboard(m_state, record, trim);
        break;
    case ExpandablePart::pinButton:
        store.pinSingleItem(record.text());
        break;
    case ExpandablePart::deleteButton:
        // No confirmation, even for a pinned entry; an image's file goes first.
        if (record.isImage())
            ClipboardItemsNotifier::deleteSingleImageFromStorage(record.text());
        store.removeSingleItem(record.text());
        break;
    case ExpandablePart::header:
        // A text's header opens and closes its panel; an image has no panel.
        if (!record.isText()) {
            copyItemToClipboard(m_state, record, trim);
            break;
        }
        // Keyed by the text, not the row, so a panel stays open when new entries shift its box.
        m_entry.toggleExpanded(record.text());
        scheduleDelayedItemsLayout();
        viewport()->update();
        break;
    case ExpandablePart::none:
        break;
    }
}

} // namespace tavelo
