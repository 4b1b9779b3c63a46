/*
 * Changes the in-memory sidebar state before waiting for the preference write, so the new value
 * shows without that delay.
 */
#include "sidebar_form.h"

#include <QCoroFuture>

#include "providers/app_state.h"
#include "providers/preference_keys.h"

namespace tavelo {

QCoro::Task<> setSidebarCollapsed(AppState &state, bool collapsed)
{
    state.sidebarCollapsedProvider.write(collapsed);
    co_await state.prefs().setBool(prefkeys::kSidebarCollapsed, collapsed);
}

} // namespace tavelo
