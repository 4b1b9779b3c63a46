#include "ui/shell/center_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "ui/common/window_manager.h"

namespace tavelo {

void centerWindow(WindowManager &window)
{
    window.show();
    window.focus();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QPoint pointer = WindowManager::mousePosition();
    QPoint topLeft(pointer.x() - 350, pointer.y() - 250);
    QScreen *screen = QGuiApplication::screenAt(pointer);
    if (screen && window.window()) {
        const QRect area = screen->availableGeometry();
        QWidget *w = window.window();
        // A window larger than the area (a small screen, or a large scale)
        // is made to fit it, not below its minimum size.
        const QSize decorations = w->frameGeometry().size() - w->size();
        const QSize fitting = (area.size() - decorations).boundedTo(w->size()).expandedTo(w->minimumSize());
        if (fitting != w->size())
            w->resize(fitting);
        const QSize size = fitting + decorations;
        // A window larger than the area keeps its top left corner in it.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    window.setPosition(topLeft);
}

} // namespace tavelo
