#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

namespace tavelo {

// A plain stand-in for the sidebar: the eight views as a list (or, collapsed,
// as their initials) and the collapse toggle. Navigation follows the view table.
QWidget *placeholderSidebar(ScreenContext screens, bool collapsed);

// Switches to view `index` of the view table: the filter of a history view,
// no tag, then the page.
void navigateToView(AppState &state, int index);

} // namespace tavelo
