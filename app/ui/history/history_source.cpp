/*
 * Passes reads and watches of the shown history on to historyView(), sparing callers the full
 * AppState header.
 */
#include "ui/history/history_source.h"

#include "capture/app_state.h"

namespace tavelo {

const ClipboardItems &shownHistory(AppState &state)
{
    return state.historyView().read();
}

void watchShownHistory(AppState &state, QObject *context, std::function<void(const ClipboardItems &)> changed)
{
    state.historyView().watch(context, std::move(changed));
}

} // namespace tavelo
