#include "ui/history/history_list_model.h"

namespace tavelo {

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const ClipboardItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.isImage() ? QStringLiteral("Image") : item.text().left(500);
    case RecordRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(RecordRole, QByteArrayLiteral("record"));
    return names;
}

std::optional<ClipboardItem> HistoryListModel::recordOf(const QModelIndex &index)
{
    const QVariant record = index.data(RecordRole);
    if (record.metaType() != QMetaType::fromType<ClipboardItem>())
        return std::nullopt;
    return record.value<ClipboardItem>();
}

void HistoryListModel::ensureRowIndex() const
{
    if (m_rowIndexValid)
        return;
    m_rowOfText.clear();
    m_rowOfText.reserve(m_items.size());
    for (int i = 0; i < m_items.size(); ++i)
        m_rowOfText.insert(m_items[i].text(), i);
    m_rowIndexValid = true;
}

int HistoryListModel::rowOf(const QString &text) const
{
    ensureRowIndex();
    return m_rowOfText.value(text, -1);
}

void HistoryListModel::resetRows(const ClipboardItems &items)
{
    beginResetModel();
    m_items = items;
    m_rowIndexValid = false;
    endResetModel();
    m_lastUpdate = UpdateStats{0, 0, 0, true};
}

void HistoryListModel::setItems(const ClipboardItems &next)
{
    const ClipboardItems old = m_items; // shared, not copied
    if (old.isEmpty() || next.isEmpty()) {
        if (old.isEmpty() && next.isEmpty()) {
            m_lastUpdate = {};
            return;
        }
        resetRows(next);
        return;
    }

    // Where each record of the new list lies; records are told apart by text.
    QHash<QString, int> nextRow;
    nextRow.reserve(next.size());
    for (int i = 0; i < next.size(); ++i)
        nextRow.insert(next[i].text(), i);
    if (nextRow.size() != next.size()) {
        resetRows(next); // texts that repeat: no row identity to keep
        return;
    }

    // The records kept must keep their order; otherwise this is a new order.
    QList<bool> keptOld(old.size(), false);
    QList<bool> keptNext(next.size(), false);
    int lastKept = -1;
    int kept = 0;
    for (int i = 0; i < old.size(); ++i) {
        const auto it = nextRow.constFind(old[i].text());
        if (it == nextRow.constEnd())
            continue;
        if (*it <= lastKept) {
            resetRows(next);
            return;
        }
        lastKept = *it;
        keptOld[i] = true;
        keptNext[*it] = true;
        ++kept;
    }
    const int removed = int(old.size()) - kept;
    const int inserted = int(next.size()) - kept;
    // Mostly new rows: one reset is cheaper than many small steps.
    if (removed + inserted > qMax(64, int(next.size()) / 2)) {
        resetRows(next);
        return;
    }

    UpdateStats stats;
    stats.removed = removed;
    stats.inserted = inserted;

    // Removals, bottom up, in runs.
    for (int i = int(old.size()) - 1; i >= 0;) {
        if (keptOld[i]) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !keptOld[first - 1])
            --first;
        beginRemoveRows(QModelIndex(), first, i);
        m_items.remove(first, i - first + 1);
        m_rowIndexValid = false;
        endRemoveRows();
        i = first - 1;
    }
    // Insertions, top down, in runs, at their final rows.
    for (int i = 0; i < next.size();) {
        if (keptNext[i]) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < next.size() && !keptNext[last + 1])
            ++last;
        beginInsertRows(QModelIndex(), i, last);
        for (int r = i; r <= last; ++r)
            m_items.insert(r, next[r]);
        m_rowIndexValid = false;
        endInsertRows();
        i = last + 1;
    }
    // The kept records that changed (pin, tags, recognised text).
    for (int i = 0; i < next.size();) {
        if (m_items[i] == next[i]) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < next.size() && m_items[last + 1] != next[last + 1])
            ++last;
        for (int r = i; r <= last; ++r)
            m_items[r] = next[r];
        stats.changed += last - i + 1;
        Q_EMIT dataChanged(index(i), index(last));
        i = last + 1;
    }
    m_items = next; // the same records; shares the new list's storage
    m_lastUpdate = stats;
}

} // namespace tavelo
