#pragma once

#include <QAbstractListModel>
#include <QHash>

#include <optional>

#include "models/clipboard_item.h"

namespace tavelo {

// The history entries as rows, for the grid and the expandable list. A new
// list is turned into a few row removals, insertions and changes where the
// kept records stay in order (a new copy at the front, deletions, evictions,
// pin and tag changes). A change scattered over many places (a search
// keystroke) is one layout change: the kept records keep their indexes, so
// the views keep their current card, hover and scroll position. A list that
// is mostly new, or mostly in another order (another sort), resets the model.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The row's ClipboardItem, in a QVariant.
    static constexpr int RecordRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // The record behind an index of this model (RecordRole); none for an
    // index that holds no record.
    static std::optional<ClipboardItem> recordOf(const QModelIndex &index);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const ClipboardItems &items() const { return m_items; }
    const ClipboardItem &itemAt(int row) const { return m_items.at(row); }
    // The row of a record, -1 when it is not shown.
    int rowOf(const RecordKey &key) const;
    int rowOf(const QString &text) const; // encodes the text: for short ones (paths)

    void setItems(const ClipboardItems &items);

    // How the last setItems reached the views (tests, diagnostics).
    struct UpdateStats {
        int removed = 0;
        int inserted = 0;
        int changed = 0;
        bool reset = false;
        bool relaid = false; // one layout change instead of row steps
    };

    // More separate runs of removed or inserted rows than this are one
    // layout change: each run costs every view a round of signals and the
    // list a move of its tail.
    static constexpr int kMaxRuns = 8;
    const UpdateStats &lastUpdate() const { return m_lastUpdate; }

private:
    void resetRows(const ClipboardItems &items);
    void relayRows(const ClipboardItems &items, const QList<int> &rowInNext);
    void stepRows(const ClipboardItems &items, const QList<bool> &keptOld, const QList<bool> &keptNext);
    void ensureRowIndex() const;

    ClipboardItems m_items;
    mutable QHash<RecordKey, int> m_rowOfText; // by record, sharing its text
    mutable bool m_rowIndexValid = false;
    UpdateStats m_lastUpdate;
};

} // namespace tavelo
