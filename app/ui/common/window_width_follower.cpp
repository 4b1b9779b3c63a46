/*
 * Keeps an event filter on the top-level window of a view and runs the callback at each resize of
 * it. attach() moves the filter when the view has changed windows.
 */
#include "ui/common/window_width_follower.h"

#include <QEvent>

namespace tavelo {

WindowWidthFollower::WindowWidthFollower(QWidget *view, std::function<void()> resized)
    : QObject(view)
    , m_view(view)
    , m_resized(std::move(resized))
{
}

void WindowWidthFollower::attach()
{
    QWidget *window = m_view->window();
    if (window == m_window)
        return;
    // The guarded pointer is null if the old window was destroyed, and its filter went with it.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
}

int WindowWidthFollower::windowWidth() const
{
    return m_window ? m_window->width() : m_view->window()->width();
}

bool WindowWidthFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        m_resized();
    return QObject::eventFilter(watched, event);
}

} // namespace tavelo
