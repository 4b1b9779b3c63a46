/*
 * Lets the user choose which kinds of history item to delete, then has the history store clear
 * them. The selection lives in the shared itemsToDelete cell: a click computes a new selection
 * with the rules of delete_selection.h, writes it to the cell, and showSelection() redraws the
 * boxes from there. Delete selected reads the same cell, so it acts on the stored choices rather
 * than on the state of the boxes.
 */
#include "ui/common/delete_data_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "history/delete_selection.h"
#include "history/history_store.h"
#include "ui/common/clickable_widget.h"

namespace tavelo {

namespace {

// The position links a choice to its label, row and box: index 1 is images, "Delete images" and
// deleteDataBox1. Reordering must be done here and in the labels list together.
constexpr ItemsToDelete kChoices[] = { ItemsToDelete::text, ItemsToDelete::images, ItemsToDelete::pinned };

} // namespace

DeleteDataDialog::DeleteDataDialog(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("deleteDataDialog"));
    setAccessibleName(QStringLiteral("Delete clipboard items"));
    setWindowTitle(QStringLiteral("Delete clipboard items"));
    setModal(true);
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Are you sure you want to delete the selected items?"), this);
    title->setObjectName(QStringLiteral("deleteDataTitle"));
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    const QStringList labels { QStringLiteral("Delete text"), QStringLiteral("Delete images"),
        QStringLiteral("Also delete PINNED items") };
    for (int i = 0; i < 3; ++i) {
        const ItemsToDelete choice = kChoices[i];
        auto *row = new ClickableWidget(this);
        row->setObjectName(QStringLiteral("deleteDataRow%1").arg(i));
        row->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto *box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("deleteDataBox%1").arg(i));
        line->addWidget(box);
        auto *label = new QLabel(labels[i], row);
        line->addWidget(label, 1);
        layout->addWidget(row);
        // The box shows the selection, never its own state.
        connect(box, &QCheckBox::clicked, this, [this, choice] {
            // Qt has already flipped the box when clicked arrives. The redraw that follows sets it
            // to what the rules decided, even where they leave the selection as it was.
            m_state.itemsToDelete.write(afterDeleteBoxClick(m_state.itemsToDelete.read(), choice));
            showSelection();
        });
        // Clicks on the label end up here, since a plain QLabel ignores the mouse and the event
        // passes to the row. The row has its own rule, separate from the one for the box.
        row->clicked = [this, choice] {
            m_state.itemsToDelete.write(afterDeleteRowClick(m_state.itemsToDelete.read(), choice));
            showSelection();
        };
        m_boxes.append(box);
        m_rows.append(row);
    }
    // With everything chosen, the copies kept of unreadable history go too.
    m_backupsNote = new QLabel(QStringLiteral("Backups of unreadable history are deleted too."), this);
    m_backupsNote->setObjectName(QStringLiteral("deleteDataBackupsNote"));
    m_backupsNote->setWordWrap(true);
    layout->addWidget(m_backupsNote);

    layout->addSpacing(6);
    auto *remove = new QPushButton(QStringLiteral("Delete selected"), this);
    remove->setObjectName(QStringLiteral("deleteSelectedButton"));
    remove->setMinimumHeight(34);
    remove->setAutoDefault(false); // Return never deletes: it closes, as Escape does
    connect(remove, &QPushButton::clicked, this, &DeleteDataDialog::deleteSelected);
    layout->addWidget(remove);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("deleteDataCloseButton"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close);

    // The cell may hold choices from an earlier opening, so the boxes are filled at once. This has
    // to follow the creation of the note, which showSelection() uses; the watch then follows later
    // changes to the cell.
    showSelection();
    state.itemsToDelete.watch(this, [this](const DeleteSelection &) { showSelection(); });
}

void DeleteDataDialog::showSelection()
{
    const DeleteSelection &selection = m_state.itemsToDelete.read();
    // setChecked() emits toggled but not clicked, so redrawing can't set off the click handlers
    // and write to the cell again.
    for (int i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setChecked(deleteBoxChecked(selection, kChoices[i]));
    m_backupsNote->setVisible(deleteSelectionClearsAll(selection));
}

void DeleteDataDialog::deleteSelected()
{
    // A copy is taken so that the selection checked here is the one handed to the store, even if
    // the cell changes in between.
    const DeleteSelection selection = m_state.itemsToDelete.read();
    // A refused selection leaves the dialog open, so the user can tick something and try again.
    if (!deleteSelectionAccepted(selection)) {
        m_state.showToast(QStringLiteral("Please select at least one item to delete."));
        return;
    }
    m_state.historyStore().clearDataBasedOnUserSelection(selection);
    // Delete-on-close is deferred to the event loop, so m_state can still be used for the toast
    // after the dialog has closed.
    accept();
    m_state.showToast(QStringLiteral("Deleted items successfully"));
}

DeleteDataDialog *openDeleteDataDialog(AppState &state, QWidget *parent)
{
    auto *dialog = new DeleteDataDialog(state, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() makes the dialog window-modal, replacing the application-wide modality that
    // setModal(true) set in the constructor, and doesn't wait for an answer.
    dialog->open();
    return dialog;
}

} // namespace tavelo
