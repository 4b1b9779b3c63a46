#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <vector>

#include "history/search_suggestions.h"
#include "models/clipboard_item.h"

namespace tavelo {

// The rows of the search drop-down: the records of the shown history whose
// match key contains the typed text (SearchSuggestions), one row each. Labels
// are made when a row is drawn, so a keystroke costs the filter and a reset.
class SearchSuggestionModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kMatchKeyRole = Qt::UserRole + 1; // what choosing the row copies
    static constexpr int kCreatedAtRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    // `shown` is the history's view searched for `searchedFor`.
    void update(const ClipboardItems &shown, const QString &typed, const QString &searchedFor);
    const ClipboardItem &itemAt(int row) const { return m_items.at(m_rows.at(size_t(row))); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    SearchSuggestions m_filter;
    ClipboardItems m_items;
    std::vector<qsizetype> m_rows;
};

// The drop-down itself: a list that floats under the search field without
// taking the keyboard from it, rows 30 high, at most 7 visible, the rest
// scrolled to.
class SearchDropDown : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kVisibleRows = 7;
    static constexpr int kMinWidth = 300;

    SearchDropDown(SearchSuggestionModel *model, QWidget *parent);

    // Shows the list under `field` (or hides it when it has no rows), with
    // the first row current.
    void showUnder(QWidget *field);
    // Moves the current row by `step`, staying within the list.
    void moveCurrent(int step);
};

} // namespace tavelo
