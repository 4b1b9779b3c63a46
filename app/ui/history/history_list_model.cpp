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
        return item.isImage() ? QStringLiteral("Image") : item.textLeft(500);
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
        m_rowOfText.insert(m_items[i].key(), i);
    m_rowIndexValid = true;
}

int HistoryListModel::rowOf(const RecordKey &key) const
{
    ensureRowIndex();
    return m_rowOfText.value(key, -1);
}

int HistoryListModel::rowOf(const QString &text) const
{
    return rowOf(RecordKey(text));
}

void HistoryListModel::resetRows(const ClipboardItems &items)
{
    beginResetModel();
    m_items = items;
    m_rowIndexValid = false;
    endResetModel();
    m_lastUpdate = UpdateStats { 0, 0, 0, true };
}

namespace {

// Whether two records are the same entry: the same text, most often the very
// same string (a shown list shares the store's records, and a record keeps
// its text's string through pin, tag and recognition changes).
bool sameEntry(const ClipboardItem &a, const ClipboardItem &b)
{
    return a.hasKey(b.key());
}

// Finds the records of `part` in `whole` in the same order, each at the first
// place after the previous one: for each row of `part` its row in `whole`,
// or none when a record of `part` is not there in that order.
std::optional<QList<int>> findInOrder(const ClipboardItems &part, const ClipboardItems &whole)
{
    QList<int> rows(part.size());
    qsizetype at = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
        while (at < whole.size() && !sameEntry(part[i], whole[at]))
            ++at;
        if (at == whole.size())
            return std::nullopt;
        rows[i] = int(at++);
    }
    return rows;
}

// For each row of `old` its row in `next`, -1 for a record that is not kept.
// The kept rows increase: a record that moved against the others (another
// sort, a text copied again) counts as gone here and new there.
QList<int> matchRows(const ClipboardItems &old, const ClipboardItems &next)
{
    // A narrower or a wider list (a search keystroke, deletions, a new copy
    // without eviction) is found in one walk.
    if (next.size() <= old.size()) {
        if (const std::optional<QList<int>> rowInOld = findInOrder(next, old)) {
            QList<int> rowInNext(old.size(), -1);
            for (int row = 0; row < rowInOld->size(); ++row)
                rowInNext[rowInOld->at(row)] = row;
            return rowInNext;
        }
    } else if (std::optional<QList<int>> rowInNext = findInOrder(old, next)) {
        return *std::move(rowInNext);
    }

    // Otherwise by the text's string, which costs no hashing of texts.
    QList<int> rowInNext(old.size(), -1);
    QList<bool> taken(next.size(), false);
    QHash<const char *, int> rowOfString;
    rowOfString.reserve(next.size());
    for (int row = 0; row < next.size(); ++row)
        rowOfString.insert(next[row].textUtf8().constData(), row);
    int matched = 0;
    for (int row = 0; row < old.size(); ++row) {
        const auto it = rowOfString.constFind(old[row].textUtf8().constData());
        if (it != rowOfString.constEnd() && !taken[*it] && sameEntry(old[row], next[*it])) {
            rowInNext[row] = *it;
            taken[*it] = true;
            ++matched;
        }
    }
    // No string in common: the list was read in anew (or shares nothing);
    // its records are found by text.
    if (matched == 0) {
        QHash<RecordKey, int> rowOfText;
        rowOfText.reserve(next.size());
        for (int row = 0; row < next.size(); ++row)
            rowOfText.insert(next[row].key(), row);
        for (int row = 0; row < old.size(); ++row) {
            const auto it = rowOfText.constFind(old[row].key());
            if (it != rowOfText.constEnd() && !taken[*it]) {
                rowInNext[row] = *it;
                taken[*it] = true;
            }
        }
    }
    // The kept records keep their order.
    int last = -1;
    for (int &row : rowInNext) {
        if (row < 0)
            continue;
        if (row <= last)
            row = -1;
        else
            last = row;
    }
    return rowInNext;
}

// The number of separate runs of unset flags.
int runsOfUnset(const QList<bool> &flags)
{
    int runs = 0;
    for (qsizetype i = 0; i < flags.size(); ++i)
        if (!flags[i] && (i == 0 || flags[i - 1]))
            ++runs;
    return runs;
}

} // namespace

void HistoryListModel::setItems(const ClipboardItems &next)
{
    if (m_items.isEmpty() || next.isEmpty()) {
        if (m_items.isEmpty() && next.isEmpty()) {
            m_lastUpdate = {};
            return;
        }
        resetRows(next);
        return;
    }

    const QList<int> rowInNext = matchRows(m_items, next);
    QList<bool> keptOld(m_items.size(), false);
    QList<bool> keptNext(next.size(), false);
    int kept = 0;
    for (int row = 0; row < rowInNext.size(); ++row) {
        if (rowInNext[row] < 0)
            continue;
        keptOld[row] = true;
        keptNext[rowInNext[row]] = true;
        ++kept;
    }
    const int removed = int(m_items.size()) - kept;
    const int inserted = int(next.size()) - kept;
    // Mostly new rows (or another order): one reset is cheaper than many
    // small steps, and nothing much is left to keep.
    if (removed + inserted > qMax(64, int(next.size()) / 2)) {
        resetRows(next);
        return;
    }
    if (runsOfUnset(keptOld) + runsOfUnset(keptNext) > kMaxRuns)
        relayRows(next, rowInNext);
    else
        stepRows(next, keptOld, keptNext);
    m_lastUpdate.removed = removed;
    m_lastUpdate.inserted = inserted;
}

void HistoryListModel::relayRows(const ClipboardItems &next, const QList<int> &rowInNext)
{
    Q_EMIT layoutAboutToBeChanged();
    const QModelIndexList from = persistentIndexList();
    m_items = next;
    m_rowIndexValid = false;
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex &index : from) {
        const int row = rowInNext.value(index.row(), -1);
        to.append(row >= 0 ? createIndex(row, index.column()) : QModelIndex());
    }
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged();
    m_lastUpdate = UpdateStats {};
    m_lastUpdate.relaid = true;
}

void HistoryListModel::stepRows(const ClipboardItems &next, const QList<bool> &keptOld, const QList<bool> &keptNext)
{
    UpdateStats stats;
    // Removals, bottom up, in runs.
    for (int i = int(keptOld.size()) - 1; i >= 0;) {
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
