#pragma once

#include <QString>

#include "models/clipboard_item.h"

namespace tavelo {

// The history as stored in the preference file at `prefsPath`, newest first,
// read through the history store's own loading, read-only: the file is
// neither created nor changed, and a program writing it meanwhile is not held
// up. No file or no stored history reads as an empty list. Runs the event
// loop until the load has finished.
ClipboardItems readStoredHistory(const QString &prefsPath);

} // namespace tavelo
