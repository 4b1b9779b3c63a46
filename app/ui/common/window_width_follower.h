#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavelo {

// Tells a view when its top-level window is resized: the history layouts
// size their cells from the window's width, not from their own.
class WindowWidthFollower : public QObject {
public:
    WindowWidthFollower(QWidget *view, std::function<void()> resized);

    // Follows the view's current window (call when the view is shown: it may
    // have moved to another one).
    void attach();
    // The window's width, or the view's own window's before attach().
    int windowWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_view;
    QPointer<QWidget> m_window;
    std::function<void()> m_resized;
};

} // namespace tavelo
