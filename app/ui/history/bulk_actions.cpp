/*
 * Applies pin, tag and delete to the selected records. Each action first copies the selected keys,
 * then makes one call on the history store and clears the selection. The copy matters because the
 * clearing changes the state's own set, and because a dialog finishes long after the function that
 * opened it has returned. The lambdas given to the dialogs hold the state by reference, so it must
 * outlive them.
 */
#include "ui/history/bulk_actions.h"

#include <QLineEdit>

#include "capture/app_state.h"
#include "history/card_selection.h"
#include "history/history_store.h"
#include "ui/common/alert_dialog.h"

namespace tavelo {

namespace {

// `selection` must be a copy, not the state's own set: it is still counted for the toast after
// clearSelection has emptied that one.
void deleteSelection(AppState &state, const QSet<RecordKey> &selection)
{
    state.historyStore().removeMany(selection);
    clearSelection(state);
    state.showToast(QStringLiteral("Deleted %1 items").arg(selection.size()));
}

} // namespace

void clearSelection(AppState &state)
{
    state.selectedItems.write({});
    // The anchor goes too, so that a later Shift click does not extend from an entry of the old
    // selection.
    state.selectionAnchor.write(std::nullopt);
}

void bulkPin(AppState &state)
{
    const QSet<RecordKey> selection = state.selectedItems.read();
    if (selection.isEmpty())
        return;
    const SelectionSummary summary = summarizeSelection(selection, state.historyStore().read());
    // A mixed selection is pinned: with two of three pinned, allPinned is false and all three are
    // pinned. Only a second call then unpins them.
    state.historyStore().pinMany(selection, !summary.allPinned);
    clearSelection(state);
}

void showBulkTagDialog(QWidget *parent, AppState &state)
{
    const QSet<RecordKey> selection = state.selectedItems.read();
    if (selection.isEmpty())
        return;
    auto *dialog = new AlertDialog(parent, QStringLiteral("Tag %1 items").arg(selection.size()), QStringLiteral("tag"));
    dialog->setObjectName(QStringLiteral("bulkTagDialog"));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("bulkTagField"));
    field->setPlaceholderText(QStringLiteral("Tag name"));
    field->setMinimumWidth(280);
    dialog->setContent(field);
    dialog->addButton(QStringLiteral("Apply"), AlertDialog::ButtonRole::primary, [&state, dialog, field, selection] {
        const QString tag = field->text().trimmed();
        // A blank name leaves both the store and the selection as they were.
        if (!tag.isEmpty()) {
            state.historyStore().tagMany(selection, tag);
            clearSelection(state);
        }
        dialog->close();
    });
    dialog->addButton(QStringLiteral("Cancel"), AlertDialog::ButtonRole::secondary, [dialog] { dialog->close(); });
    dialog->present();
    // Done after present(), so that the user can type the name at once.
    field->setFocus(Qt::OtherFocusReason);
}

void requestBulkDelete(QWidget *parent, AppState &state)
{
    const QSet<RecordKey> selection = state.selectedItems.read();
    if (selection.isEmpty())
        return;
    const bool anyPinned = summarizeSelection(selection, state.historyStore().read()).anyPinned;
    // The one case without a question: a single entry that is not pinned. Five entries with one
    // pinned get the pinned wording with the count 5, not 1.
    if (!anyPinned && selection.size() == 1) {
        deleteSelection(state, selection);
        return;
    }
    // More than one entry, or a pinned one, goes only when the user says so;
    // Return and Escape keep them.
    const QString title = anyPinned
        ? QStringLiteral("%1 items include pinned items \u2014 delete anyway?").arg(selection.size())
        : QStringLiteral("Delete %1 items?").arg(selection.size());
    AlertDialog *dialog = confirmDialog(parent,
        { .title = title,
            .confirmText = QStringLiteral("Delete"),
            .cancelText = anyPinned ? QStringLiteral("Close") : QStringLiteral("Cancel"),
            .symbol = QStringLiteral("trash"),
            .confirmed = [&state, selection] { deleteSelection(state, selection); } });
    dialog->setObjectName(QStringLiteral("bulkDeleteDialog"));
}

} // namespace tavelo
