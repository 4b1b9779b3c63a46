#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

namespace tavelo {

class AppState;

// The delete-data dialog: "Delete text", "Delete images" and "Also delete
// PINNED items" (rules in delete_selection.h) over the run's itemsToDelete
// cell, which keeps the choices for the next opening; with all three it says
// that the backups of unreadable history go too. "Delete selected"
// clears the history by the choices and closes, or says that there is
// nothing to delete; "Close" deletes nothing.
class DeleteDataDialog : public QDialog {
    Q_OBJECT
public:
    DeleteDataDialog(AppState &state, QWidget *parent);

    QCheckBox *box(int row) const { return m_boxes.value(row); }
    QLabel *backupsNote() const { return m_backupsNote; }
    QWidget *row(int row) const { return m_rows.value(row); }

    // Carries out "Delete selected".
    void deleteSelected();

private:
    void showSelection();

    AppState &m_state;
    QList<QCheckBox *> m_boxes;
    QList<QWidget *> m_rows;
    QLabel *m_backupsNote = nullptr;
};

// Opens the dialog over `parent`'s window, modal, and returns at once; the
// dialog deletes itself when closed. From the toolbar and from the settings.
DeleteDataDialog *openDeleteDataDialog(AppState &state, QWidget *parent);

} // namespace tavelo
