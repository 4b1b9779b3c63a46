#include "ui/common/wheel_focus_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QEvent>
#include <QSlider>

namespace tavelo {

namespace {

// Controls whose value a wheel turn changes. Scroll bars are not among them:
// turning the wheel over them is how they scroll.
bool changesOnWheel(const QObject *object)
{
    return qobject_cast<const QComboBox *>(object) || qobject_cast<const QAbstractSpinBox *>(object)
        || qobject_cast<const QSlider *>(object) || qobject_cast<const QDial *>(object);
}

} // namespace

void WheelFocusGuard::install(QApplication *app)
{
    if (!app || app->findChild<WheelFocusGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new WheelFocusGuard(app));
}

bool WheelFocusGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    if (!changesOnWheel(watched))
        return false;
    auto *control = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::Polish) {
        // Qt::WheelFocus would give the control the focus before the wheel
        // event reaches this filter.
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (control->hasFocus())
        return false;
    // Ignored and filtered out: QApplication hands the event on to the
    // control's parents, as for a widget that does not take wheel events.
    event->ignore();
    return true;
}

} // namespace tavelo
