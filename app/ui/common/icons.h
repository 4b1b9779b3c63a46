#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace tavelo {

// The application's symbol icons (assets/icons/<name>.svg), drawn in one
// colour at a given size, cached per name, size, colour and pixel ratio.
// Names: "pin", "pin.fill", "globe", "doc.plaintext", "doc.richtext",
// "trash", "chevron.down".
QPixmap symbolIcon(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect` at `size` logical pixels.
void drawSymbol(QPainter &painter, const QRectF &rect, const QString &name, int size, const QColor &color);

} // namespace tavelo
