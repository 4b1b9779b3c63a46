#include "ui/history/history_list_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/history/card_style.h"
#include "history/copy_item_to_clipboard.h"
#include "ui/history/history_list_model.h"
#include "history/app_state.h"
#include "history/history_store.h"

namespace tavelo {

HistoryListView::HistoryListView(AppState &state, HistoryListModel &model, DecodedImageCache &images, QWidget *parent)
    : QListView(parent), m_state(state), m_model(model), m_entry(state, images),
      m_windowWidth(new WindowWidthFollower(this, [this] { updateItemWidth(); }))
{
    setObjectName(QStringLiteral("expandableList"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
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

    connect(&m_model, &QAbstractItemModel::modelReset, this, &HistoryListView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &HistoryListView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &HistoryListView::updateEmptyState);
    // Expanded panels keep their state while their entry keeps its text.
    auto prune = [this] {
        if (!m_entry.hasExpanded())
            return;
        QSet<QString> texts;
        for (const ClipboardItem &item : m_model.items())
            texts.insert(item.text());
        m_entry.keepOnly(texts);
    };
    connect(&m_model, &QAbstractItemModel::modelReset, this, prune);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, prune);
    // Pin changes draw another icon; the accent colour draws the buttons.
    m_state.accentColor.watch(this, [this](AccentColor) { viewport()->update(); });
    updateEmptyState();
}

bool HistoryListView::showsNoItems() const
{
    return m_noItems->isVisibleTo(const_cast<HistoryListView *>(this));
}

void HistoryListView::updateEmptyState()
{
    m_noItems->setVisible(m_model.rowCount() == 0);
}

void HistoryListView::refreshRecord(const QString &text)
{
    const int row = m_model.rowOf(text);
    if (row >= 0)
        viewport()->update(visualRect(m_model.index(row)));
}

void HistoryListView::updateItemWidth()
{
    const int windowWidth = m_windowWidth->windowWidth();
    const int width = qMax(40, int(windowWidth * HistoryListDelegate::kWidthFactor));
    if (width != m_entry.itemWidth()) {
        m_entry.setItemWidth(width);
        scheduleDelayedItemsLayout();
    }
}

void HistoryListView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_windowWidth->attach();
    updateItemWidth();
}

ExpandablePart HistoryListView::partAt(const QPoint &pos, QModelIndex *index) const
{
    const QModelIndex at = indexAt(pos);
    if (index)
        *index = at;
    if (!at.isValid())
        return ExpandablePart::none;
    return m_entry.hitTest(QRectF(visualRect(at)), m_model.itemAt(at.row()), pos);
}

void HistoryListView::mousePressEvent(QMouseEvent *event)
{
    m_pressIndex = QPersistentModelIndex();
    m_pressPart = ExpandablePart::none;
    if (event->button() == Qt::LeftButton) {
        QModelIndex index;
        m_pressPart = partAt(event->position().toPoint(), &index);
        m_pressIndex = index;
        if (index.isValid()) {
            m_entry.setPressed(index.row(), m_pressPart);
            viewport()->update(visualRect(index));
        }
    }
    event->accept();
}

void HistoryListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void HistoryListView::mouseMoveEvent(QMouseEvent *event)
{
    const ExpandablePart part = partAt(event->position().toPoint(), nullptr);
    const bool button = part == ExpandablePart::copyButton || part == ExpandablePart::pinButton
        || part == ExpandablePart::deleteButton || part == ExpandablePart::header;
    viewport()->setCursor(part == ExpandablePart::none ? Qt::ArrowCursor
                                                       : (button ? Qt::PointingHandCursor : Qt::ArrowCursor));
    event->accept();
}

void HistoryListView::mouseReleaseEvent(QMouseEvent *event)
{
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
    const ExpandablePart part = partAt(event->position().toPoint(), &index);
    if (index != pressed || part != pressedPart || part == ExpandablePart::none)
        return;
    activatePart(part, m_model.itemAt(index.row()), event->modifiers());
}

void HistoryListView::activatePart(ExpandablePart part, const ClipboardItem &record, Qt::KeyboardModifiers modifiers)
{
    const bool trim = modifiers.testFlag(Qt::AltModifier) || m_state.alwaysTrimCopiedText.read();
    HistoryStore &store = m_state.historyStore();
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
            HistoryStore::deleteSingleImageFromStorage(record.text());
        store.removeSingleItem(record.text());
        break;
    case ExpandablePart::header:
        // A text's header opens and closes its panel; an image has no panel.
        if (!record.isText()) {
            copyItemToClipboard(m_state, record, trim);
            break;
        }
        m_entry.toggleExpanded(record.text());
        scheduleDelayedItemsLayout();
        viewport()->update();
        break;
    case ExpandablePart::none:
        break;
    }
}

} // namespace tavelo
