/*
 * Controls one window through a guarded pointer and decides, in an event filter, whether a close
 * may go through. The filter sits on both the window and the application: the first sees the
 * close, the second sees the quit that must not be refused. Once m_quitting is set it stays set,
 * and both close guards are then passed over. The window calls do nothing once the window is gone.
 */
#include "ui/common/window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace tavelo {

WindowManager::WindowManager(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    // The flag goes up before quit(), because the closes that the quit causes pass through
    // eventFilter and would otherwise be refused.
    m_destroy = [this] {
        m_quitting = true;
        QCoreApplication::quit();
    };
    if (m_window)
        m_window->installEventFilter(this);
    // The application's quit closes every window first; a refused close
    // would cancel the quit (a termination signal, the session ending).
    qApp->installEventFilter(this);
}

WindowManager::~WindowManager()
{
    // qApp is null when the application object has already been destroyed.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool WindowManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp) {
        if (event->type() == QEvent::Quit)
            m_quitting = true;
        // The quit is only noted, not consumed, so that the application still handles it.
        return false;
    }
    if (watched == m_window && event->type() == QEvent::Close && !m_quitting) {
        // Tested before m_closable: with prevent-close set, a window that is not closable still
        // reports the request. The refusal below is silent.
        if (m_preventClose) {
            event->ignore();
            // Reported after the close has been refused, from the event loop.
            QTimer::singleShot(0, this, &WindowManager::closeRequested);
            return true;
        }
        if (!m_closable) {
            event->ignore();
            return true;
        }
    }
    return false;
}

void WindowManager::waitUntilReadyToShow(const WindowOptions &options, std::function<void()> ready)
{
    if (!m_window)
        return;
    m_window->setMinimumSize(options.minimumSize);
    m_window->resize(options.size);
    if (options.centered) {
        // Centres in the area that panels leave free: 800 x 650 in a free area of 1366 x 768 at
        // the origin lands at (283, 59).
        QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen)
            m_window->setGeometry(
                QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, options.size, screen->availableGeometry()));
    }
    // Runs from the event loop, after this call has returned; with `this` as context it is dropped
    // if the manager is destroyed first.
    QTimer::singleShot(0, this, [ready = std::move(ready)] { ready(); });
}

void WindowManager::show()
{
    if (!m_window)
        return;
    // Clears only the minimised flag, so that a maximised window comes back maximised.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
}

void WindowManager::hide()
{
    if (m_window)
        m_window->hide();
}

void WindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

void WindowManager::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowManager::restore()
{
    if (m_window && m_window->isMinimized())
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
}

bool WindowManager::isMinimized() const
{
    return m_window && m_window->isMinimized();
}

void WindowManager::toggleZoom()
{
    if (!m_window)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowManager::toggleFullScreen()
{
    if (!m_window)
        return;
    // showNormal also clears the maximised state, so a window that was maximised before full
    // screen returns at its normal size.
    if (m_window->isFullScreen())
        m_window->showNormal();
    else
        m_window->showFullScreen();
}

void WindowManager::setPosition(const QPoint &topLeft)
{
    if (m_window)
        m_window->move(topLeft);
}

QPoint WindowManager::mousePosition()
{
    return QCursor::pos();
}

void WindowManager::destroy()
{
    if (m_destroy)
        m_destroy();
}

} // namespace tavelo
