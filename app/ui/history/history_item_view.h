#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include "models/clipboard_item.h"

class QLabel;

namespace tavelo {

class AppState;
class HistoryListModel;
class WindowWidthFollower;

// What the grid and the expandable list share: a flowing, unselectable list
// view over the history model, the "No items" overlay, entries sized from the
// window's width, redraws of single records, and clicks. A click is a press
// and a release of the left button on the same part of the same entry; a
// view that drags entries out turns a press that moves the drag distance into
// a drag instead. Each layout names its entry parts with its own enumeration,
// handed through here as an int whose 0 is its `none`.
class HistoryItemView : public QListView {
    Q_OBJECT
public:
    static constexpr int kNoPart = 0;

    bool showsNoItems() const;
    // Redraws the entry of a record (its image has arrived).
    void refreshRecord(const QString &text);

protected:
    // Where the "No items" text sits: centred, or at the top left.
    enum class NoItemsPlacement { centred, topLeft };

    HistoryItemView(AppState &state, HistoryListModel &model, NoItemsPlacement noItems, QWidget *parent);

    // The width of the window the view is in.
    int windowWidth() const;
    void updateRow(int row);

    // Lays the entries out again for the window's width (it changed, or the
    // view is shown).
    virtual void windowWidthChanged() = 0;
    // The part of `record`, drawn in `cell`, under `pos`.
    virtual int hitPart(const QPoint &pos, const QRect &cell, const ClipboardItem &record) const = 0;
    // A click on `part` of `record`.
    virtual void partClicked(const ClipboardItem &record, int part, Qt::KeyboardModifiers modifiers) = 0;
    // The pointer moved over `part` of `index` (both none off the entries).
    virtual void pointerMoved(const QModelIndex &index, int part);
    // A press on `part` of `index` began, or (kNoPart) the press ended.
    virtual void pressChanged(const QModelIndex &index, int part);
    // Whether entries drag out of this view: then a held press keeps the
    // pointer until it becomes a drag or is released.
    virtual bool dragsEntries() const;
    // Whether a press on `part` becomes a drag once it moves far enough.
    virtual bool canDragFrom(int part) const;
    virtual void dragEntry(const QModelIndex &index);

    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

    AppState &m_state;
    HistoryListModel &m_model;

private:
    int partAt(const QPoint &pos, QModelIndex *index) const;
    void updateEmptyState();

    QLabel *m_noItems = nullptr;
    WindowWidthFollower *m_windowWidth;

    struct Press {
        QPersistentModelIndex index;
        int part = kNoPart;
        QPoint pos;
    };
    Press m_press;
};

} // namespace tavelo
