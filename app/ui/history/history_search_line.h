#pragma once

#include <QLabel>

namespace tavelo {

class AppState;
struct HistorySearch;

// The line above the history's entries that tells what the search found:
// "12 matches", or, when nothing matches (the view then stays as it was),
// that the view shows every item. Hidden while there is no search.
class HistorySearchLine : public QLabel {
    Q_OBJECT
public:
    explicit HistorySearchLine(AppState &state, QWidget *parent = nullptr);

    // The line for a search; empty when there is none.
    static QString textFor(const HistorySearch &search);

private:
    void showSearch(const HistorySearch &search);
    void applyColour(bool dark);
};

} // namespace tavelo
