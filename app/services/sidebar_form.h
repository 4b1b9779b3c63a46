#pragma once

#include <QCoroTask>

namespace tavelo {

class AppState;

// Shows the sidebar in its collapsed (icons only) or expanded form and
// remembers the choice for the next start ("tavelo.sidebarCollapsed").
QCoro::Task<> setSidebarCollapsed(AppState &state, bool collapsed);

} // namespace tavelo
