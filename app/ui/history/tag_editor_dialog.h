#pragma once

#include "models/clipboard_item.h"
#include "ui/common/alert_dialog.h"

class QLineEdit;
class QWidget;

namespace tavelo {

class AppState;
class FlowLayout;

// The tag editor of one entry: a chip for every tag in the history (sorted
// by code unit), chosen when the entry carries it; choosing or un-choosing
// toggles the tag on the entry at once. The chips follow every change of the
// history. "New tag" adds the typed tag (trimmed; blank is ignored and the
// field kept) with Return or the plus button. "Done" closes.
class TagEditorDialog : public AlertDialog {
    Q_OBJECT
public:
    TagEditorDialog(QWidget *parent, AppState &state, ClipboardItem record);

    QLineEdit *newTagField() const { return m_newTag; }
    void addNewTag();

    // The longest a chip gets; a longer tag is cut with an ellipsis.
    static constexpr int kMaxChipWidth = 220;

private:
    void rebuildChips();
    ClipboardItem liveRecord() const;

    AppState &m_state;
    ClipboardItem m_record;
    QWidget *m_chips;
    FlowLayout *m_chipLayout;
    QLineEdit *m_newTag;
};

// Opens the tag editor for `record` over the window of `parent`; returns at once.
TagEditorDialog *showTagEditor(QWidget *parent, AppState &state, const ClipboardItem &record);

} // namespace tavelo
