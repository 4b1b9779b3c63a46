/*
 * Carries out window commands by forwarding them to the window manager; only the in-front test
 * looks at the widget itself, and a missing widget counts as not in front.
 */
#include "main/runtime_window.h"

#include <QWidget>

#include "ui/common/window_manager.h"
#include "ui/shell/center_window.h"

namespace tavelo {

bool RuntimeWindow::isInFront() const
{
    const QWidget *window = m_window.window();
    return window && window->isVisible() && !window->isMinimized() && window->isActiveWindow();
}

void RuntimeWindow::showNextToPointer()
{
    centerWindow(m_window);
}

void RuntimeWindow::hide()
{
    m_window.hide();
}

void RuntimeWindow::bringToFront()
{
    m_window.show(); // also un-minimises
    m_window.focus();
}

} // namespace tavelo
