#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace tavelo {

// The application's symbol icons, drawn in one colour at a given size,
// cached per name, size, colour and pixel ratio. The desktop's icon theme
// gives the drawing when it has the symbol under its freedesktop name (a
// monochrome "-symbolic" icon, so the colour applies); otherwise our own
// drawing in assets/icons/<name>.svg does, so every symbol shows on any
// desktop and under Xvfb.
// Names: "pin", "pin.fill", "globe", "doc.plaintext", "doc.richtext",
// "trash", "chevron.down", "photo", "compass", "envelope", "phone",
// "xmark", "doc.on.doc" (copy), "bookmark", "tag", "arrow.up.forward.square"
// (open), "plus", "square.and.arrow.down" (save), "xmark.circle".
QPixmap symbolIcon(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// The freedesktop icon name standing for a symbol (empty when there is none).
QString themeIconName(const QString &name);

// Draws the symbol centred in `rect` at `size` logical pixels.
void drawSymbol(QPainter &painter, const QRectF &rect, const QString &name, int size, const QColor &color);

// The symbol as an icon for buttons and menus, in `color` (16 and 32 pixels).
QIcon symbolQIcon(const QString &name, const QColor &color);

} // namespace tavelo
