/*
 * Keeps a failure in one part of a screen from taking down the rest. buildGuarded() runs a build
 * function, logs what it throws and puts an ErrorView in place of a missing result, so its callers
 * get a widget either way.
 */
#include "ui/common/error_view.h"

#include <QPainter>
#include <QPainterPath>

#include <exception>

#include "core/logging.h"

namespace tavelo {

ErrorView::ErrorView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("errorView"));
    setMinimumSize(24, 24);
}

void ErrorView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    // A red circle with an exclamation mark in the middle.
    const qreal d = 24;
    // Centred at a fixed 24 pixels: in a 60 by 40 widget the circle starts at (18, 8).
    const QRectF circle(width() / 2.0 - d / 2, height() / 2.0 - d / 2, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x3B, 0x30));
    p.drawEllipse(circle);
    p.setBrush(Qt::white);
    // The bar covers 5 to 14 pixels below the circle's top, and the dot is centred at 18.
    p.drawRoundedRect(QRectF(circle.center().x() - 1.5, circle.top() + 5, 3, 9), 1.5, 1.5);
    p.drawEllipse(QPointF(circle.center().x(), circle.bottom() - 6), 1.8, 1.8);
}

QWidget *buildGuarded(const std::function<QWidget *()> &build, QWidget *parent)
{
    QWidget *built = nullptr;
    try {
        built = build();
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "a part of the window failed to build:" << error.what();
        built = nullptr;
    } catch (...) {
        qCWarning(lcUi) << "a part of the window failed to build with an unknown exception";
        built = nullptr;
    }
    if (!built)
        built = new ErrorView; // in place of the part, which was logged above or built nothing
    // Changing a widget's parent hides it, so the caller shows it or adds it to a layout. Without
    // a parent the caller owns the result.
    if (parent)
        built->setParent(parent);
    return built;
}

} // namespace tavelo
