/*
 * Computes the dialog's state as plain values: a click function takes the current selection and
 * returns the next one, and the caller keeps it. A box click toggles what the box shows, a row
 * click what the list holds; the two differ when pinned is the sole choice.
 */
#include "history/delete_selection.h"

namespace tavelo {

namespace {

DeleteSelection with(DeleteSelection selection, ItemsToDelete choice, bool selected)
{
    if (selected && !selection.contains(choice))
        selection.append(choice);
    else if (!selected)
        selection.removeAll(choice);
    return selection;
}

} // namespace

bool deleteBoxChecked(const DeleteSelection &selection, ItemsToDelete choice)
{
    // As a choice is listed at most once, a size above 1 means that another choice stands beside
    // pinned.
    if (choice == ItemsToDelete::pinned)
        return selection.contains(ItemsToDelete::pinned) && selection.size() > 1;
    return selection.contains(choice);
}

DeleteSelection afterDeleteBoxClick(const DeleteSelection &selection, ItemsToDelete choice)
{
    if (choice == ItemsToDelete::pinned && selection.isEmpty())
        return selection;
    // Selecting text and pinned and then deselecting text leaves pinned alone, its box unchecked.
    // A box click then selects pinned again, which changes nothing, while a row click removes it.
    return with(selection, choice, !deleteBoxChecked(selection, choice));
}

DeleteSelection afterDeleteRowClick(const DeleteSelection &selection, ItemsToDelete choice)
{
    if (choice == ItemsToDelete::pinned && selection.isEmpty())
        return selection;
    return with(selection, choice, !selection.contains(choice));
}

bool deleteSelectionAccepted(const DeleteSelection &selection)
{
    return !selection.isEmpty() && selection != DeleteSelection { ItemsToDelete::pinned };
}

bool deleteSelectionClearsAll(const DeleteSelection &selection)
{
    return selection.contains(ItemsToDelete::text) && selection.contains(ItemsToDelete::images)
        && selection.contains(ItemsToDelete::pinned);
}

} // namespace tavelo
