#pragma once

#include <QTimer>
#include <QWidget>

#include "ui/common/screen_context.h"

class QLineEdit;

namespace tavelo {

class SearchDropDown;
class SearchSuggestionModel;

// The search field at the top of the expanded sidebar ("Search & tap to
// copy"). It shows and edits the run's one search text, the history's
// search query (ViewState::searchQuery), and answers the run's search focus (Ctrl+F, Escape). A
// drop-down lists the shown entries whose text contains what is typed; it
// opens when the user types (or presses Down, which on an empty field lists
// everything), not when the field merely gets the keyboard. Choosing an entry
// (a click, or Up/Down and Enter) copies it and clears the field. Escape, the
// field losing the keyboard, or a press anywhere outside the list and the
// field closes it; such a press still reaches what it was aimed at.
class SearchWidget : public QWidget {
    Q_OBJECT
public:
    explicit SearchWidget(ScreenContext context, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    SearchDropDown *dropDown() const { return m_dropDown; }
    SearchSuggestionModel &suggestions() const { return *m_model; }

    // Copies the entry of the drop-down's row as choosing it does.
    void choose(int row);
    // Brings the drop-down up to date now (it otherwise follows in the next turn).
    void refreshDropDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRefresh();
    bool dropDownWanted() const;
    // Opens (on the next turn) or closes the drop-down at the user's request.
    void setDropDownOpen(bool open);
    // Whether `widget` is the field, the drop-down or a part of either.
    bool isOwnPart(const QWidget *widget) const;

    ScreenContext m_context;
    QLineEdit *m_field = nullptr;
    SearchSuggestionModel *m_model = nullptr;
    SearchDropDown *m_dropDown = nullptr;
    QTimer m_refresh; // several changes in one turn refilter once
    bool m_open = false; // asked for by typing or Down; focus alone does not open it
    bool m_watchingPresses = false; // the application filter that closes on a press outside
    bool m_choosing = false;
};

} // namespace tavelo
