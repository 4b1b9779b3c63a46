#include "ui/shell/center_window.h"

#include "ui/common/window_manager.h"

namespace tavelo {

void centerWindow(WindowManager &window)
{
    window.show();
    window.focus();
    const QPoint pointer = WindowManager::mousePosition();
    window.setPosition(QPoint(pointer.x() - 350, pointer.y() - 250));
}

} // namespace tavelo
