#pragma once

#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace tavelo {

// A plain widget (a row, a tile) that reports a left click released inside
// it; clicks on child controls that take them (a checkbox) stay theirs.
class ClickableWidget : public QWidget {
public:
    std::function<void()> clicked;

    using QWidget::QWidget;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
};

} // namespace tavelo
