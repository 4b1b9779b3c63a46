#pragma once

namespace tavelo {

class WindowManager;

// Shows the window, gives it focus and puts its top-left corner 350 left of
// and 250 above the mouse pointer, moved as little as it takes to keep the
// whole window inside the available area of the screen under the pointer.
// On native Wayland, where a program cannot place its window, the
// compositor does.
void centerWindow(WindowManager &window);

} // namespace tavelo
