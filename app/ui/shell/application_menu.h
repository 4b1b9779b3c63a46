#pragma once

#include <QMenuBar>

#include "ui/common/screen_context.h"

namespace tavelo {

// The application's menu bar: "Tavelo" (About, Quit) and "Window" (Minimize,
// Zoom, Toggle Full Screen, Bring to front). Opening "Tavelo" brings a
// minimised window back. `context` is the widget the quit confirmation opens over.
QMenuBar *applicationMenu(ScreenContext screens, QWidget *context);

} // namespace tavelo
