/*
 * Draws a checkable button as a sliding switch. QAbstractButton keeps the checked state and
 * handles mouse and keyboard, so only the painting and the silent setter are done here.
 */
#include "ui/common/toggle_switch.h"

#include <QPainter>
#include <QSignalBlocker>

namespace tavelo {

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::showValue(bool on)
{
    // setChecked emits toggled when the value changes; the blocker drops that signal, while the
    // repaint still happens.
    const QSignalBlocker blocker(this);
    setChecked(on);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    const QPalette &pal = palette();
    QColor on = pal.color(QPalette::Highlight);
    QColor off = pal.color(QPalette::Mid);
    if (!isEnabled()) {
        on.setAlpha(110);
        off.setAlpha(110);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : off);
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At the hinted 36 x 20 the track is 34 x 18 from (1, 1) and the knob 14 wide: x is 3 when off
    // and 35 - 2 - 14 = 19 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        p.setPen(QPen(on, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace tavelo
