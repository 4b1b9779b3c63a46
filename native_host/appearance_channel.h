#pragma once

#include "core/method_channel.h"

class QPalette;
class QWidget;

namespace tavelo {

// The handler of "morvane.tavelo/appearance": "setBrightness" {"dark": bool}
// gives the window the dark or the light appearance. It holds the window
// weakly; bad arguments or a window that is gone change nothing. Every call
// answers null.
MethodHandler appearanceChannelHandler(QWidget *window);

// The dark or light appearance on a window and its content: the palette, and
// on X11 the `_GTK_THEME_VARIANT` property that window frames follow.
void applyAppearance(QWidget *window, bool dark);

// The palettes of the two appearances.
QPalette appearancePalette(bool dark);

} // namespace tavelo
