/*
 * Turns pointer input on the expandable list into copies, pins, deletions and opened panels. The
 * base view passes parts as plain ints: hitPart asks the delegate what lies under a point, and the
 * other overrides cast that number back to an ExpandablePart. The delegate, a member of the view,
 * holds the item width, the pressed button and the expanded keys, so a resize, press or toggle
 * also has to ask for a new layout or a repaint.
 */
#include "ui/history/history_list_view.h"

#include "capture/app_state.h"
#include "capture/copy_item_to_clipboard.h"
#include "history/history_store.h"
#include "ui/history/history_list_model.h"

namespace tavelo {

HistoryListView::HistoryListView(AppState &state, HistoryListModel &model, DecodedImageCache &images, QWidget *parent)
    : HistoryItemView(state, model, NoItemsPlacement::topLeft, parent)
    , m_entry(state, images)
{
    setObjectName(QStringLiteral("expandableList"));
    setItemDelegate(&m_entry);

    // Expanded panels keep their state while their entry keeps its text.
    auto prune = [this] {
        // Building the set of keys walks the whole list, so it is skipped while nothing is
        // expanded.
        if (!m_entry.hasExpanded())
            return;
        QSet<RecordKey> shown;
        for (const ClipboardItem &item : m_model.items())
            shown.insert(item.key());
        m_entry.keepOnly(shown);
    };
    // Records leave the model by way of these three signals; insertions and dataChanged drop none.
    connect(&m_model, &QAbstractItemModel::modelReset, this, prune);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, prune);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, prune);
}

void HistoryListView::updateItemWidth()
{
    // A window of 1283 pixels gives 256, as the fraction is cut off; one of 150 would give 30 and
    // is held at 40.
    const int width = qMax(40, int(windowWidth() * HistoryListDelegate::kWidthFactor));
    if (width != m_entry.itemWidth()) {
        m_entry.setItemWidth(width);
        scheduleDelayedItemsLayout();
    }
}

void HistoryListView::windowWidthChanged()
{
    updateItemWidth();
}

int HistoryListView::hitPart(const QPoint &pos, const QRect &cell, const ClipboardItem &record) const
{
    return int(m_entry.hitTest(QRectF(cell), record, pos));
}

void HistoryListView::pressChanged(const QModelIndex &index, int part)
{
    // A pressed header button is drawn faded until the press ends.
    m_entry.setPressed(part == kNoPart ? -1 : index.row(), ExpandablePart(part));
    if (index.isValid())
        viewport()->update(visualRect(index));
}

void HistoryListView::pointerMoved(const QModelIndex &, int part)
{
    const auto at = ExpandablePart(part);
    const bool button = at == ExpandablePart::copyButton || at == ExpandablePart::pinButton
        || at == ExpandablePart::deleteButton || at == ExpandablePart::header;
    viewport()->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void HistoryListView::partClicked(const ClipboardItem &record, int part, Qt::KeyboardModifiers modifiers)
{
    // Alt can only add trimming: with the setting on, a click without it trims too.
    const bool trim = modifiers.testFlag(Qt::AltModifier) || m_state.alwaysTrimCopiedText.read();
    HistoryStore &store = m_state.historyStore();
    switch (ExpandablePart(part)) {
    case ExpandablePart::body:
    case ExpandablePart::copyButton:
        copyItemToClipboard(m_state, record, trim);
        break;
    case ExpandablePart::pinButton:
        store.pinSingleItem(record.key());
        break;
    case ExpandablePart::deleteButton:
        // No confirmation, even for a pinned entry; an image's file goes with it.
        store.removeSingleItem(record.key());
        break;
    case ExpandablePart::header:
        // A text's header opens and closes its panel; an image has no panel.
        if (!record.isText()) {
            copyItemToClipboard(m_state, record, trim);
            break;
        }
        // Opening or closing can change the entry's height, so the entries after it have to be
        // placed anew, not just repainted.
        m_entry.toggleExpanded(record.key());
        scheduleDelayedItemsLayout();
        viewport()->update();
        break;
    case ExpandablePart::none:
        break;
    }
}

} // namespace tavelo
