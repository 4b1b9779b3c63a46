#pragma once

class QWidget;

namespace tavelo {

class AppState;

// The actions on the multi-selection, shared by the bulk bar, the cards'
// context menu and the keyboard. Each works on the selection as it is when
// called (a dialog keeps the one it opened with), in one store update.

// Empties the selection and its anchor.
void clearSelection(AppState &state);
// Unpins every selected entry when all are pinned, else pins them all; clears.
void bulkPin(AppState &state);
// "Tag N items": a name field; "Apply" tags the selection with the trimmed
// name and clears it (a blank name only closes), "Cancel" closes.
void showBulkTagDialog(QWidget *parent, AppState &state);
// Deletes the selection with "Deleted N items". Asks first when it holds
// more than one entry ("Delete N items?") or a pinned one ("N items include
// pinned items — delete anyway?"); the cancelling button is the default and
// keeps entries and selection.
void requestBulkDelete(QWidget *parent, AppState &state);

} // namespace tavelo
