#pragma once

#include "ui/history/history_item_view.h"
#include "ui/history/history_list_delegate.h"

namespace tavelo {

class DecodedImageCache;

// The expandable list: every entry as a box a fifth of the window wide,
// flowing left to right and on to the next line. A click on an entry copies
// it (Alt or the always-trim setting trims); a click on its header expands or
// collapses a long text; the header's buttons copy, pin and delete.
class HistoryListView : public HistoryItemView {
    Q_OBJECT
public:
    HistoryListView(AppState &state, HistoryListModel &model, DecodedImageCache &images, QWidget *parent = nullptr);

    HistoryListDelegate &entry() { return m_entry; }
    void updateItemWidth();

protected:
    void windowWidthChanged() override;
    int hitPart(const QPoint &pos, const QRect &cell, const ClipboardItem &record) const override;
    void partClicked(const ClipboardItem &record, int part, Qt::KeyboardModifiers modifiers) override;
    void pointerMoved(const QModelIndex &index, int part) override;
    void pressChanged(const QModelIndex &index, int part) override;

private:
    HistoryListDelegate m_entry;
};

} // namespace tavelo
