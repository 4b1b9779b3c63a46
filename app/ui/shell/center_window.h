#pragma once

namespace tavelo {

class WindowManager;

// Shows the window, gives it focus and puts its top-left corner 350 left of
// and 250 above the mouse pointer (not clamped to the screen).
void centerWindow(WindowManager &window);

} // namespace tavelo
