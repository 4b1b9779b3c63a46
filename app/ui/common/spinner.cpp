/*
 * Draws a faint ring with a brighter arc on it, turned by a timer that showEvent() starts and
 * hideEvent() stops.
 */
#include "ui/common/spinner.h"

#include <QPainter>

namespace tavelo {

Spinner::Spinner(int size, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Steps of 30 degrees each 50 ms make a full turn in 12 ticks, about 0.6 seconds.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = palette().color(QPalette::PlaceholderText);
    const qreal pen = qMax(1.5, width() / 7.0);
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    color.setAlpha(60);
    p.setPen(QPen(color, pen));
    p.drawEllipse(box);
    color.setAlpha(255);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the negated start makes
    // the 100-degree arc turn clockwise.
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace tavelo
