#include "ui/common/after_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace tavelo {

namespace {

// Watches the top-level widget and its platform window for the events in
// which Qt paints and flushes a frame.
class FrameWatcher : public QObject {
public:
    FrameWatcher(QWidget *widget, std::function<void()> done)
        : QObject(widget)
        , m_topLevel(widget->window())
        , m_done(std::move(done))
    {
        m_topLevel->installEventFilter(this);
        watchHandle();
        widget->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            watchHandle();
            break;
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            if (!m_fired && (watched == m_topLevel || watched == m_handle)) {
                m_fired = true;
                // The frame is flushed while this event is handled; run after it.
                QTimer::singleShot(0, parent(), [done = m_done] { done(); });
                deleteLater();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchHandle()
    {
        if (m_handle || !m_topLevel->windowHandle())
            return;
        m_handle = m_topLevel->windowHandle();
        m_handle->installEventFilter(this);
    }

    QPointer<QWidget> m_topLevel;
    QPointer<QWindow> m_handle;
    std::function<void()> m_done;
    bool m_fired = false;
};

} // namespace

void runAfterNextFrame(QWidget *widget, std::function<void()> done)
{
    // Set up from the event loop: a widget under construction has no window
    // yet. The watcher asks for a repaint, so a frame always follows.
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, widget, [target, done = std::move(done)]() mutable {
        if (target)
            new FrameWatcher(target, std::move(done));
    });
}

} // namespace tavelo
