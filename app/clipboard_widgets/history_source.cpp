/*
 * Gives the card code one place to read and follow the shown history, both through the same
 * provider.
 */
#include "history_source.h"

#include "providers/app_state.h"

namespace tavelo {

const ClipboardItems &shownHistory(AppState &state)
{
    return state.clipboardProvider().read();
}

void watchShownHistory(AppState &state, QObject *context, std::function<void(const ClipboardItems &)> changed)
{
    state.clipboardProvider().watch(context, std::move(changed));
}

} // namespace tavelo
