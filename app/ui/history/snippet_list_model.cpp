/*
 * Offers the snippets in the given cell to list views, from its own copy of the list that is
 * replaced whenever the cell changes.
 */
#include "ui/history/snippet_list_model.h"

namespace tavelo {

SnippetListModel::SnippetListModel(Cell<ClipboardItems> &shown, QObject *parent)
    : QAbstractListModel(parent)
    , m_items(shown.read())
{
    shown.watch(this, [this](const ClipboardItems &items) {
        // The old list must go between these two calls, so that views drop indexes into it.
        beginResetModel();
        m_items = items;
        endResetModel();
    });
}

int SnippetListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SnippetListModel::data(const QModelIndex &index, int role) const
{
    const ClipboardItem *snippet = snippetAt(index.row());
    if (!snippet || !index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return snippet->textLeft(kDisplayedLength);
    case CreatedAtRole:
        return snippet->createdAt();
    default:
        return {};
    }
}

// Null outside the list; otherwise the pointer holds only until the next reset.
const ClipboardItem *SnippetListModel::snippetAt(int row) const
{
    return row >= 0 && row < m_items.size() ? &m_items[row] : nullptr;
}

} // namespace tavelo
