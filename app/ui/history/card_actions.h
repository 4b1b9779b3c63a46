#pragma once

#include <QMimeData>
#include <Qt>

#include <memory>

#include "models/clipboard_item.h"
#include "models/detect_content_type.h"
#include "ui/history/card_layout.h"

class QWidget;

namespace tavelo {

class AppState;

// A click on a history card. Without Ctrl or Shift: the selection is
// cleared, then the record is copied (trimmed when Alt is held or the
// always-trim setting is on). With Ctrl and/or Shift: the selection rules of
// toggleCardSelection, Shift deciding.
void onCardClicked(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers);

// The pin button: "Pinned" or "Unpinned", then the record's pin is inverted.
void onPinPressed(AppState &state, const ClipboardItem &record);

// A press on a button of the card's action row (`kind` is the card's content
// kind). Dialogs open over the window of `parent`.
void onCardActionPressed(QWidget *parent, AppState &state, const ClipboardItem &record, const DetectedContent &kind,
    CardPart part, Qt::KeyboardModifiers modifiers);

// The content action: opens the web address or "mailto:" the address with
// the desktop (QDesktopServices), or puts a phone number's digits on the
// clipboard and shows "Number copied". Other kinds do nothing.
void runContentAction(AppState &state, const DetectedContent &kind);
// Delete: a pinned record asks first ("Close" keeps it); see deleteItem.
void requestDeleteItem(QWidget *parent, AppState &state, const ClipboardItem &record);
// Deletes an image record's file (a missing file is no obstacle), removes the
// record and shows "Deleted".
void deleteItem(AppState &state, const ClipboardItem &record);
// Copies the record, trimmed when Alt is held or the always-trim setting is on.
void copyItem(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers);
// Saves a text record as a snippet: "Saved to Snippets" or "Already in Snippets".
void saveItemAsSnippet(AppState &state, const ClipboardItem &record);
// Opens an image in the desktop's viewer (a "file:" address), a text in the
// edit dialog.
void openItem(QWidget *parent, AppState &state, const ClipboardItem &record);

// Whether cards are drag sources now (the run allows it and the flag is on).
bool dragOutAllowed(AppState &state);

// What a drag of the card carries: its text (plain text) or its file (a file
// URL, the file's name as the suggested name); the local data names the
// record. Nothing when there is nothing to drag (an image whose file is gone).
std::unique_ptr<QMimeData> dragMimeDataFor(const ClipboardItem &record);

inline constexpr char kLocalDataMimeType[] = "application/x-tavelo-local-data";

} // namespace tavelo
