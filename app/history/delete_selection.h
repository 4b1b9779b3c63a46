#pragma once

#include <QList>

#include "models/enums.h"

namespace tavelo {

// The rules of the delete-data dialog's three checkboxes over the selection
// (each choice at most once). "Also delete PINNED items" means something only
// next to another choice: its box shows checked only then, and on an empty
// selection neither its box nor its row does anything.
using DeleteSelection = QList<ItemsToDelete>;

// Whether the box of `choice` shows checked.
bool deleteBoxChecked(const DeleteSelection &selection, ItemsToDelete choice);
// A click on the box of `choice`: selects it if the box showed unchecked,
// deselects it if it showed checked.
DeleteSelection afterDeleteBoxClick(const DeleteSelection &selection, ItemsToDelete choice);
// A click on the row of `choice` (not its box): toggles the choice.
DeleteSelection afterDeleteRowClick(const DeleteSelection &selection, ItemsToDelete choice);
// Whether "Delete selected" deletes: not on an empty selection, nor on
// "pinned" alone.
bool deleteSelectionAccepted(const DeleteSelection &selection);
// Whether it deletes everything the history keeps: all three choices, which
// also take the backups of unreadable history (HistoryStore::clearAllData).
bool deleteSelectionClearsAll(const DeleteSelection &selection);

} // namespace tavelo
