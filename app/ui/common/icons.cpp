#include "ui/common/icons.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace tavelo {

QPixmap symbolIcon(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    static QCache<QString, QPixmap> cache(256);
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    if (const QPixmap *hit = cache.object(key))
        return *hit;

    const int side = qMax(1, qRound(size * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer renderer(QStringLiteral(":/tavelo/icons/%1.svg").arg(name));
        renderer.render(&p, QRectF(0, 0, side, side));
        // Keep the drawing's coverage, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QPixmap(pixmap));
    return pixmap;
}

void drawSymbol(QPainter &painter, const QRectF &rect, const QString &name, int size, const QColor &color)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap icon = symbolIcon(name, size, color, dpr);
    // Whole pixels: an unscaled copy, no resampling.
    const QPoint topLeft(qRound(rect.center().x() - size / 2.0), qRound(rect.center().y() - size / 2.0));
    painter.drawPixmap(topLeft, icon);
}

} // namespace tavelo
