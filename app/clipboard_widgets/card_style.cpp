/*
 * Supplies the colours, fonts and line heights for drawing cards, with one set of colours for each
 * appearance. Sizes are given in logical pixels and turned into points. Font and line height of a
 * body come from two functions, which must be asked with the same `code` flag to fit together.
 */
#include "card_style.h"

#include <QGuiApplication>

namespace tavelo {

const QColor CardStyle::kHighlightBlue = QColor::fromRgba(0xFF007AFF);

CardStyle CardStyle::forAppearance(bool dark)
{
    CardStyle s;
    s.dark = dark;
    if (dark) {
        s.background = QColor::fromRgba(0xFF1E1E22);
        s.border = QColor::fromRgba(0xFF3A3A3E);
        // The opacity is scaled to 0..255 and rounded: 0.35 gives 89 here, 0.08 gives 20 in the
        // light set.
        s.shadow = QColor(0, 0, 0, qRound(0.35 * 255));
        s.muted = QColor::fromRgba(0xFF98989E);
        s.text = QColor::fromRgba(0xFFF2F2F7);
        s.placeholder = QColor::fromRgba(0xFF2C2C31);
    } else {
        s.background = QColor::fromRgba(0xFFFFFFFF);
        s.border = QColor::fromRgba(0xFFE2E2E6);
        s.shadow = QColor(0, 0, 0, qRound(0.08 * 255));
        s.muted = QColor::fromRgba(0xFF6E6E73);
        s.text = QColor::fromRgba(0xFF1D1D1F);
        s.placeholder = QColor::fromRgba(0xFFF0F0F3);
    }
    return s;
}

QFont pixelFont(qreal px, const QFont &base)
{
    QFont font = base;
    // Points at the 96 dpi of logical pixels: 0.75 pt per pixel.
    font.setPointSizeF(px * 0.75);
    return font;
}

QFont cardBodyFont(bool code)
{
    if (!code)
        return pixelFont(13, QGuiApplication::font());
    QFont mono = pixelFont(12);
    mono.setFamilies({QStringLiteral("Menlo"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    return mono;
}

qreal cardBodyLineHeight(bool code)
{
    // Uses the pixel sizes of cardBodyFont, so change both together: 16.8 for code, 17.55
    // otherwise.
    return code ? 12 * 1.4 : 13 * 1.35;
}

} // namespace tavelo
