/*
 * Writes the cell before the store, so the sidebar's state changes without waiting for the save.
 */
#include "services/sidebar_form.h"

#include <QCoroFuture>

#include "history/app_state.h"
#include "settings/preference_keys.h"

namespace tavelo {

QCoro::Task<> setSidebarCollapsed(AppState &state, bool collapsed)
{
    state.sidebarCollapsed.write(collapsed);
    co_await state.prefs().setBool(prefkeys::kSidebarCollapsed, collapsed);
}

} // namespace tavelo
