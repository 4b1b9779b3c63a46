#pragma once

#include <QMimeData>
#include <Qt>

#include <memory>

#include "models/clipboard_item.h"

namespace tavelo {

class AppState;

// A click on a history card. Without Ctrl or Shift: the selection is
// cleared, then the record is copied (trimmed when Alt is held or the
// always-trim setting is on). With Ctrl and/or Shift: the selection rules of
// toggleCardSelection, Shift deciding.
void onCardClicked(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers);

// The pin button: "Pinned" or "Unpinned", then the record's pin is inverted.
void onPinPressed(AppState &state, const ClipboardItem &record);

// Whether cards are drag sources now (the run allows it and the flag is on).
bool dragOutAllowed(AppState &state);

// What a drag of the card carries: its text (plain text) or its file (a file
// URL, the file's name as the suggested name); the local data names the
// record. Nothing when there is nothing to drag (an image whose file is gone).
std::unique_ptr<QMimeData> dragMimeDataFor(const ClipboardItem &record);

inline constexpr char kLocalDataMimeType[] = "application/x-tavelo-local-data";

} // namespace tavelo
