#pragma once

#include <QMenuBar>

#include "platforms/macos/screen_context.h"

namespace tavelo {

// The application's menu bar: "Tavelo" (About, Quit) and "Window" (Minimize,
// Zoom, Toggle Full Screen, Bring to front). Opening "Tavelo" brings a
// minimised window back. `context` is the widget the quit confirmation opens over.
QMenuBar *macosPlatformMenu(ScreenContext screens, QWidget *context);

} // namespace tavelo
