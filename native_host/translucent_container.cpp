#include "translucent_container.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "x11_window_properties.h"

namespace tavelo {

namespace {
// KWin blurs what lies behind a window that carries this property (an empty
// region means the whole window) and announces the feature on the root window.
const char kKdeBlurBehindRegion[] = "_KDE_NET_WM_BLUR_BEHIND_REGION";
// How much of the window colour covers the blurred desktop.
constexpr int kBackgroundAlpha = 205;
} // namespace

TranslucentContainer::TranslucentContainer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("blurryContainer"));
    m_uiViewController = new QWidget(this);
    m_uiViewController->setObjectName(QStringLiteral("uiViewController"));
    m_uiViewController->setAutoFillBackground(false); // clear: the container's background shows
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_uiViewController);
}

void TranslucentContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    requestBlurBehind();
}

void TranslucentContainer::requestBlurBehind()
{
    // The property goes on every show: the native window may have been made anew.
    const bool requested = x11::setCardinalProperty(window(), kKdeBlurBehindRegion, {});
    const bool blurs = requested && x11::compositorActive() && x11::rootHasProperty(kKdeBlurBehindRegion);
    if (blurs != m_blursBehind) {
        m_blursBehind = blurs;
        update();
    }
}

void TranslucentContainer::paintEvent(QPaintEvent *event)
{
    QColor background = palette().color(QPalette::Window);
    // Without blur the desktop would show through sharp and unreadable, and
    // without a compositor as black: the background is opaque then.
    background.setAlpha(m_blursBehind ? kBackgroundAlpha : 255);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), background);
}

} // namespace tavelo
