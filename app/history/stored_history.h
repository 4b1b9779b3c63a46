#pragma once

#include <QString>

#include "models/clipboard_item.h"

namespace tavelo {

// The history as stored in the preference file at `prefsPath`, newest first,
// read-only: the file is neither created nor changed, and a program writing
// it meanwhile is not held up. No file or no stored history reads as an
// empty list. With `maxRecords` at 0 or more, only the newest that many.
ClipboardItems readStoredHistory(const QString &prefsPath, qsizetype maxRecords = -1);

} // namespace tavelo
