#include "history/stored_history.h"

#include <QCoroTask>

#include <limits>

#include "core/cell.h"
#include "core/preference_store.h"
#include "history/history_store.h"

namespace tavelo {

ClipboardItems readStoredHistory(const QString &prefsPath)
{
    PreferenceStore prefs(prefsPath, PreferenceStore::Access::ReadOnly);
    // A load never evicts, so the cap plays no part here.
    Cell<int> cap(std::numeric_limits<int>::max());
    HistoryStore store(prefs, cap);
    QCoro::waitFor(store.getData());
    return store.read();
}

} // namespace tavelo
