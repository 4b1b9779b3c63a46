#pragma once

#include <QAbstractListModel>

#include "core/cell.h"
#include "models/clipboard_item.h"

namespace tavelo {

// The snippets the page shows (newest first, under the search text) as rows
// of a model; a change of the list resets the rows, so a row never shows a
// snippet that is gone.
class SnippetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CreatedAtRole = Qt::UserRole + 1 };
    // The display text is the snippet's start, at most this many code units
    // (a card shows far less); snippetAt() gives the whole record.
    static constexpr qsizetype kDisplayedLength = 20000;

    explicit SnippetListModel(Cell<ClipboardItems> &shown, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The snippet of a row (none outside the list).
    const ClipboardItem *snippetAt(int row) const;

private:
    ClipboardItems m_items;
};

} // namespace tavelo
