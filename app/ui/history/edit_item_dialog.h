#pragma once

#include <QDialog>

#include "models/clipboard_item.h"

class QPlainTextEdit;

namespace tavelo {

class AppState;

// The edit dialog of a text entry ("Edit item"), what a text card's "Open"
// shows (an image's opens in the desktop's viewer): the whole text in a field that grows with
// it (scrolling beyond a part of the window's height), focused; "Save as new
// item" adds the field's text as a new entry, "Save" adds it and removes the
// opened entry when the text differs. The store refuses an empty text and
// one already in the history, so "Save" on an emptied field, or on the text
// of another entry, only removes the opened entry. Escape, or a press
// anywhere outside it, closes without saving.
class EditItemDialog : public QDialog {
    Q_OBJECT
public:
    EditItemDialog(QWidget *parent, AppState &state, ClipboardItem record);

    // Its width: six tenths of the window's, within these bounds.
    static constexpr int kMinWidth = 520;
    static constexpr int kMaxWidth = 760;

    QPlainTextEdit *field() const { return m_field; }
    void saveAsNew();
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitField();

    AppState &m_state;
    ClipboardItem m_record;
    QPlainTextEdit *m_field;
};

// Opens the edit dialog for `record` over the window of `parent`; returns at once.
EditItemDialog *showEditItemDialog(QWidget *parent, AppState &state, const ClipboardItem &record);

} // namespace tavelo
