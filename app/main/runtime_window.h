#pragma once

#include "instance/instance_commands.h"

namespace tavelo {

class WindowManager;

// The main window as the instance commands move it, through the window
// manager: "show" and "toggle" place it next to the pointer as the hotkey does.
class RuntimeWindow : public InstanceWindow {
public:
    explicit RuntimeWindow(WindowManager &window)
        : m_window(window)
    {
    }

    bool isInFront() const override;
    void showNextToPointer() override;
    void hide() override;
    void bringToFront() override;

private:
    WindowManager &m_window;
};

} // namespace tavelo
