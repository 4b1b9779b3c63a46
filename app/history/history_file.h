#pragma once

#include <QString>

#include <optional>

#include "models/clipboard_item.h"

namespace tavelo {

// The history as stored in a preference file, read without writing to it
// (SQLite opened read-only; nothing is created, moved or migrated), for
// readers outside the running program. Either layout is read; unreadable
// and repeated records are skipped as the store's load skips them. Nothing
// when the file cannot be opened or holds no history.
std::optional<ClipboardItems> readHistoryFile(const QString &path);

} // namespace tavelo
