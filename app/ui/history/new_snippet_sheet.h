#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tavelo {

class AppState;

// The "New Snippet" sheet: a field that grows with its text up to eight
// lines (then scrolls) and takes line breaks, "Cancel" and "Save". "Save"
// adds the text to the snippets and closes; the toast "Snippet saved" shows
// only when it was added (not when blank or already a snippet). Each opening
// starts empty; the sheet deletes itself when closed.
class NewSnippetSheet : public QDialog {
    Q_OBJECT
public:
    NewSnippetSheet(AppState &state, QWidget *parent);

    QPlainTextEdit *field() const { return m_field; }
    void save();

    static constexpr int kMaxLines = 8;
    static constexpr int kSideInset = 140;

private:
    void fitField();

    AppState &m_state;
    QPlainTextEdit *m_field;
};

// Opens the sheet over `parent`'s window, window-modal; returns at once.
NewSnippetSheet *openNewSnippetSheet(AppState &state, QWidget *parent);

} // namespace tavelo
