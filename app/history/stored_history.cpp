#include "history/stored_history.h"

#include "history/history_file.h"

namespace tavelo {

ClipboardItems readStoredHistory(const QString &prefsPath, qsizetype maxRecords)
{
    // Read-only and without the store's worker: a starting or running
    // instance is never blocked, and nothing is created or migrated.
    return readHistoryFile(prefsPath, maxRecords).value_or(ClipboardItems {});
}

} // namespace tavelo
