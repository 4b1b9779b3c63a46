#pragma once

namespace tavelo {

class AppState;
class WindowManager;

// What every screen of the main window reaches: the state cells and stores of
// the run, and the main window. Both outlive the screens.
struct ScreenContext {
    AppState &state;
    WindowManager &window;
};

} // namespace tavelo
