#pragma once

#include <QCoroTask>

#include "history/copied_text.h"
#include "models/clipboard_item.h"

namespace tavelo {

class AppState;

// Puts a record back on the system clipboard and tells the user by a toast:
// a text entry as plain text (normalised by normalizeCopiedText when `trim`
// is set), an image entry as its file. The toast reads "Copied (trimmed)"
// for a trimmed text and "Copied to clipboard" otherwise. When the clipboard
// refuses the write nothing is shown and the task gives false.
//
// A long text is decoded (and trimmed) on the thread pool first; any other
// copy is done before the task is returned.
QCoro::Task<bool> copyItemToClipboard(AppState &app, ClipboardItem item, bool trim = false);

} // namespace tavelo
