#pragma once

#include <QObject>

class QApplication;

namespace tavelo {

// The usual desktop rule for the mouse wheel: a menu (combo box), slider or
// spin box that the pointer merely passes over does not change; the wheel
// scrolls what holds it (the page's scroll area) unless the control has the
// keyboard focus. One filter on the application serves every page and
// dialog. It also gives such controls the focus policy Qt::StrongFocus, so
// that a turn of the wheel does not hand them the focus on its way.
class WheelFocusGuard : public QObject {
    Q_OBJECT
public:
    // Installs the one guard on `app`; later calls change nothing.
    static void install(QApplication *app);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WheelFocusGuard(QObject *parent)
        : QObject(parent)
    {
    }
};

} // namespace tavelo
