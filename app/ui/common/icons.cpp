/*
 * Produces single-colour symbol pixmaps and keeps them in a cache. symbolIcon() does the work: it
 * looks for a cached copy, otherwise draws the shape from the desktop theme or the bundled SVG,
 * recolours it and stores the result. drawSymbol() and symbolQIcon() are built on it, so they
 * share the same cache. QPixmap belongs to the GUI thread, and the cache has no lock, so call
 * these from there.
 */
#include "ui/common/icons.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace tavelo {

QString themeIconName(const QString &name)
{
    static const QHash<QString, QString> names {
        { QStringLiteral("compass"), QStringLiteral("web-browser-symbolic") },
        { QStringLiteral("envelope"), QStringLiteral("mail-send-symbolic") },
        { QStringLiteral("phone"), QStringLiteral("call-start-symbolic") },
        { QStringLiteral("xmark"), QStringLiteral("window-close-symbolic") },
        { QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic") },
        { QStringLiteral("bookmark"), QStringLiteral("bookmark-new-symbolic") },
        { QStringLiteral("tag"), QStringLiteral("tag-symbolic") },
        { QStringLiteral("arrow.up.forward.square"), QStringLiteral("window-new-symbolic") },
        { QStringLiteral("plus"), QStringLiteral("list-add-symbolic") },
        { QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic") },
        { QStringLiteral("xmark.circle"), QStringLiteral("edit-clear-symbolic") },
        { QStringLiteral("trash"), QStringLiteral("user-trash-symbolic") },
        { QStringLiteral("globe"), QStringLiteral("web-browser-symbolic") },
        { QStringLiteral("photo"), QStringLiteral("image-x-generic-symbolic") },
    };
    return names.value(name);
}

QPixmap symbolIcon(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Entries are inserted at the default cost of 1, so the limit is 256 pixmaps; beyond that the
    // least recently used ones are dropped.
    static QCache<QString, QPixmap> cache(256);
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(color.rgba()).arg(devicePixelRatio);
    // Returned by value because a later insert may delete the cached object. QPixmap shares its
    // data, so the copy is cheap.
    if (const QPixmap *hit = cache.object(key))
        return *hit;

    // Drawn in device pixels: size 16 at ratio 1.5 gives an image of 24 by 24. The minimum of 1
    // keeps the image valid for a size of 0.
    const int side = qMax(1, qRound(size * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is moved into the pixmap; an image
        // must not be given away while it is being painted on.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QString themed = themeIconName(name);
        if (!themed.isEmpty() && QIcon::hasThemeIcon(themed)) {
            p.drawPixmap(QRect(0, 0, side, side), QIcon::fromTheme(themed).pixmap(QSize(side, side)));
        } else {
            // An unknown name loads no drawing and leaves the image transparent, so the caller
            // gets an empty pixmap of the right size.
            QSvgRenderer renderer(QStringLiteral(":/tavelo/icons/%1.svg").arg(name));
            renderer.render(&p, QRectF(0, 0, side, side));
        }
        // Keep the drawing's coverage, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    // With the ratio set, the 24-pixel example counts as 16 logical pixels when drawn.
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

QIcon symbolQIcon(const QString &name, const QColor &color)
{
    QIcon icon;
    // Both pixmaps keep the default ratio of 1, and QIcon picks between them by the size asked
    // for.
    icon.addPixmap(symbolIcon(name, 16, color));
    icon.addPixmap(symbolIcon(name, 32, color));
    return icon;
}

} // namespace tavelo
