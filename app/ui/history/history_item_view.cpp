/*
 * Sets up a QListView as a wrapping flow of entries and handles the mouse itself instead of
 * passing it to Qt's item view. A press is kept in m_press; a move turns it into a drag or reports
 * hovering, and the release is compared with it before partClicked runs. Subclasses supply the hit
 * testing and the reactions through the virtual methods. Model signals keep the "No items" label
 * up to date, and showEvent has the entries laid out whenever the view is shown.
 */
#include "ui/history/history_item_view.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/common/window_width_follower.h"
#include "ui/history/card_style.h"
#include "ui/history/history_list_model.h"

namespace tavelo {

HistoryItemView::HistoryItemView(AppState &state, HistoryListModel &model, NoItemsPlacement noItems, QWidget *parent)
    : QListView(parent)
    , m_state(state)
    , m_model(model)
    , m_windowWidth(new WindowWidthFollower(this, [this] { windowWidthChanged(); }))
{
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
    // Without tracking, moves would arrive only while a button is held, and pointerMoved would not
    // hear of plain hovering.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    styleSlimScrollBar(verticalScrollBar());
    setModel(&m_model);

    m_noItems = new QLabel(QStringLiteral("No items"), this);
    m_noItems->setObjectName(QStringLiteral("noItemsLabel"));
    // The label lies over the viewport, so the mouse has to pass through it to reach the view.
    m_noItems->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *overlay = new QVBoxLayout(viewport());
    if (noItems == NoItemsPlacement::centred) {
        m_noItems->setAlignment(Qt::AlignCenter);
        overlay->addWidget(m_noItems);
    } else {
        overlay->setContentsMargins(12, 8, 12, 8);
        overlay->addWidget(m_noItems, 0, Qt::AlignTop | Qt::AlignLeft);
    }

    connect(&m_model, &QAbstractItemModel::modelReset, this, &HistoryItemView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsInserted, this, &HistoryItemView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, &HistoryItemView::updateEmptyState);
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, &HistoryItemView::updateEmptyState);
    updateEmptyState();
}

bool HistoryItemView::showsNoItems() const
{
    // isVisibleTo leaves the view's own visibility out, so the answer also holds while the view or
    // its window is hidden.
    return m_noItems->isVisibleTo(const_cast<HistoryItemView *>(this));
}

void HistoryItemView::updateEmptyState()
{
    m_noItems->setVisible(m_model.rowCount() == 0);
}

void HistoryItemView::refreshRecord(const QString &text)
{
    updateRow(m_model.rowOf(text));
}

void HistoryItemView::updateRow(int row)
{
    // Rows outside the model are ignored, so callers need no check of their own.
    if (row >= 0 && row < m_model.rowCount())
        viewport()->update(visualRect(m_model.index(row)));
}

int HistoryItemView::windowWidth() const
{
    return m_windowWidth->windowWidth();
}

void HistoryItemView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    m_windowWidth->attach();
    windowWidthChanged();
}

void HistoryItemView::pointerMoved(const QModelIndex &, int) { }

void HistoryItemView::pressChanged(const QModelIndex &, int) { }

bool HistoryItemView::dragsEntries() const
{
    return false;
}

bool HistoryItemView::canDragFrom(int) const
{
    return false;
}

void HistoryItemView::dragEntry(const QModelIndex &) { }

int HistoryItemView::partAt(const QPoint &pos, QModelIndex *index) const
{
    // The index is written even when it is invalid; off the entries the part is kNoPart and
    // hitPart is not asked.
    const QModelIndex at = indexAt(pos);
    *index = at;
    const std::optional<ClipboardItem> record = HistoryListModel::recordOf(at);
    return record ? hitPart(pos, visualRect(at), *record) : kNoPart;
}

void HistoryItemView::mousePressEvent(QMouseEvent *event)
{
    // A press of another button also drops a left press under way, so its release clicks nothing.
    m_press = {};
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    QModelIndex index;
    const int part = partAt(pos, &index);
    if (part == kNoPart)
        return;
    // The persistent index follows its entry when rows move before the release, and turns invalid
    // when the entry is removed.
    m_press = { QPersistentModelIndex(index), part, pos };
    pressChanged(index, part);
}

void HistoryItemView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (dragsEntries() && m_press.index.isValid() && (event->buttons() & Qt::LeftButton)) {
        // The distance is the sum of both axes: with a drag distance of 10, 6 across and 4 down is
        // enough.
        if ((pos - m_press.pos).manhattanLength() >= QApplication::startDragDistance() && canDragFrom(m_press.part)) {
            const QModelIndex index = m_press.index;
            // Cleared before the drag, so that a later release finds no press and is not taken for
            // a click.
            m_press = {};
            dragEntry(index);
        }
        return;
    }
    QModelIndex index;
    const int part = partAt(pos, &index);
    pointerMoved(index, part);
}

void HistoryItemView::mouseReleaseEvent(QMouseEvent *event)
{
    const Press press = std::exchange(m_press, {});
    event->accept();
    // Also a press whose entry has gone since: its look must not stay on the row.
    pressChanged(press.index, kNoPart);
    if (event->button() != Qt::LeftButton || !press.index.isValid())
        return;
    QModelIndex index;
    const int part = partAt(event->position().toPoint(), &index);
    if (index != press.index || part != press.part)
        return;
    // The record is read at the release, so partClicked gets its present state and not that of the
    // press.
    if (const std::optional<ClipboardItem> record = HistoryListModel::recordOf(index))
        partClicked(*record, part, event->modifiers());
}

void HistoryItemView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

} // namespace tavelo
