#pragma once

#include <QString>

#include <optional>

#include "models/clipboard_item.h"

namespace tavelo {

// The history as stored in a preference file, read without writing to it
// (SQLite opened read-only; nothing is created, moved or migrated), for
// readers outside the running program. Either layout is read; unreadable
// and repeated records are skipped as the store's load skips them. With
// `maxRecords` at 0 or more, reading stops after that many records (the
// newest ones). Nothing when the file cannot be opened or holds no history.
std::optional<ClipboardItems> readHistoryFile(const QString &path, qsizetype maxRecords = -1);

} // namespace tavelo
