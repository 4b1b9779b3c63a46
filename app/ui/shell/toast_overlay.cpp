/*
 * Shows one short message at a time over the parent widget, then fades it out. showToast displays
 * the text at full opacity and starts the hold timer; its timeout starts the fade, and the end of
 * the fade hides the overlay.
 */
#include "ui/shell/toast_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavelo {

ToastOverlay::ToastOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("toastOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    // The overlay is in no layout, so it watches the parent to follow its size. The parent must
    // not be null.
    parent->installEventFilter(this);

    m_hold.setSingleShot(true);
    m_hold.setInterval(kShowMs);
    connect(&m_hold, &QTimer::timeout, this, [this] { m_fade.start(); });
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(kFadeMs);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        m_opacity = 0;
        hide();
    });
}

void ToastOverlay::showToast(const QString &text)
{
    m_text = text;
    // A toast may arrive while the last one is fading. Stopping the animation first keeps it from
    // lowering the new opacity, and stop() does not emit finished, so the overlay is not hidden.
    // Starting the hold timer again gives the new text its full time.
    m_fade.stop();
    m_opacity = 1.0;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    update();
    m_hold.start();
}

bool ToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise(); // stay above pages built later
    }
    // The parent still has to handle these events itself, so nothing is filtered out.
    return false;
}

void ToastOverlay::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0 || m_text.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    const QFontMetrics fm(font);
    // At a width of 800 the text may take 720; the floor of 80 applies once the parent is narrower
    // than 160.
    const int maxTextWidth = qMax(80, width() - 80);
    const QString text = fm.elidedText(m_text, Qt::ElideRight, maxTextWidth);
    const QSize pill(fm.horizontalAdvance(text) + 32, fm.height() + 16);
    // Centred, 28 above the bottom edge: a pill of 232 by 32 in an area of 800 by 600 lands at
    // 284, 540.
    const QRectF box((width() - pill.width()) / 2.0, height() - pill.height() - 28, pill.width(), pill.height());
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    p.fillPath(path, QColor(0x1C, 0x1C, 0x1E, 235));
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace tavelo
