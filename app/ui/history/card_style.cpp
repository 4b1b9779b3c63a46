/*
 * Builds the colours and fonts of a card, cuts its text to what its body can show, and paints the
 * small marks over and behind it. The functions keep no state between calls except the monospaced
 * font, which is looked up once. cardBodyMaxLines gives the line bound that cardBodyMaxChars
 * needs, and cardVisibleText takes both. Matches are filled before the text is drawn and the fade
 * is painted after it. Helpers that change the painter's pen, brush or opacity save and restore
 * it, so callers can mix them freely.
 */
#include "ui/history/card_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <cmath>

#include "ui/common/icons.h"
#include "ui/history/card_layout.h"

namespace tavelo {

// Written as AARRGGBB; fromRgba keeps the leading alpha byte, which the plain QRgb constructor of
// QColor would ignore.
const QColor CardStyle::kHighlightBlue = QColor::fromRgba(0xFF007AFF);
const QColor CardStyle::kActionIconColor = QColor::fromRgba(0xFF8E8E93);

CardStyle CardStyle::forAppearance(bool dark)
{
    CardStyle s;
    s.dark = dark;
    if (dark) {
        s.background = QColor::fromRgba(0xFF1E1E22);
        s.border = QColor::fromRgba(0xFF3A3A3E);
        // An opacity of 0.35 becomes alpha 89 of 255; the light appearance's 0.08 becomes 20.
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

// Goes through the point size because QFont takes pixel sizes only as whole numbers: 10.5 px
// becomes 7.875 pt.
QFont pixelFont(qreal px, const QFont &base)
{
    QFont font = base;
    // Points at the 96 dpi of logical pixels: 0.75 pt per pixel.
    font.setPointSizeF(px * 0.75);
    return font;
}

// The plain font is read from the application on each call and so follows a change of it. The code
// font is built on the first call and then kept, so fonts installed later are not picked up.
QFont cardBodyFont(bool code)
{
    if (!code)
        return pixelFont(13, QGuiApplication::font());
    // "Menlo", then "Courier New" where installed; else the system's monospace
    // font (a name the font database does not know would resolve to any font).
    static const QFont mono = [] {
        QStringList families;
        for (const QString &family : { QStringLiteral("Menlo"), QStringLiteral("Courier New") })
            if (QFontDatabase::hasFamily(family))
                families.append(family);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        families.append(font.family());
        font.setFamilies(families);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        return pixelFont(12, font);
    }();
    return mono;
}

// The factors belong to the sizes 12 and 13 in cardBodyFont and must change with them: 16.8 px for
// code, 17.55 px for text.
qreal cardBodyLineHeight(bool code)
{
    return code ? 12 * 1.4 : 13 * 1.35;
}

// Measures with the painter's current font, so the caller sets that first. Dot and gap take 10 px:
// an area 50 wide leaves 40 for the label, which is elided to fit.
void paintNotSavedMark(QPainter *p, const QRectF &area, bool alignRight)
{
    static const QColor kAmber(0xE0, 0x8A, 0x00);
    const QFontMetricsF fm(p->font());
    const qreal dot = 6;
    const qreal gap = 4;
    const QString label = fm.elidedText(kNotSavedLabel, Qt::ElideRight, qMax<qreal>(0, area.width() - dot - gap));
    const qreal width = dot + gap + fm.horizontalAdvance(label);
    const qreal left = alignRight ? area.right() - width : area.left();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(kAmber);
    p->drawEllipse(QRectF(left, area.center().y() - dot / 2, dot, dot));
    p->setPen(kAmber);
    p->drawText(QRectF(left + dot + gap, area.top(), width - dot - gap, area.height()),
        Qt::AlignLeft | Qt::AlignVCenter, label);
    p->restore();
}

void paintButtonFeedback(QPainter *p, const QRectF &button, bool hovered, bool pressed, bool dark)
{
    if (!hovered && !pressed)
        return;
    // Pressed wins over hovered when both are set.
    const int alpha = pressed ? (dark ? 60 : 40) : (dark ? 28 : 18);
    p->save();
    p->setPen(Qt::NoPen);
    p->setBrush(dark ? QColor(255, 255, 255, alpha) : QColor(0, 0, 0, alpha));
    p->drawRoundedRect(button, 5, 5);
    p->restore();
}

void paintPinSymbol(QPainter *p, const QRectF &button, bool pinned, const QColor &muted)
{
    if (pinned) {
        drawSymbol(*p, button, QStringLiteral("pin.fill"), int(kPinIconSize), CardStyle::kHighlightBlue);
        return;
    }
    p->save();
    p->setOpacity(0.7);
    drawSymbol(*p, button, QStringLiteral("pin"), int(kPinIconSize), muted);
    p->restore();
}

QColor searchMatchFill(const QColor &accent, bool dark)
{
    QColor fill = accent;
    fill.setAlpha(dark ? 120 : 80);
    return fill;
}

// `ranges` count in the layout's own text. cardVisibleText drops the \r of each \r\n, so positions
// in the uncut text do not carry over unchanged. The layout's lines must already be laid out.
void paintTextRanges(QPainter *p, const QTextLayout &layout, const QPointF &origin, const QList<TextRange> &ranges,
    const QColor &fill, int lines)
{
    if (ranges.isEmpty())
        return;
    const int count = lines < 0 ? layout.lineCount() : qMin(lines, layout.lineCount());
    for (int i = 0; i < count; ++i) {
        const QTextLine line = layout.lineAt(i);
        const qsizetype lineStart = line.textStart();
        const qsizetype lineEnd = lineStart + line.textLength();
        for (const TextRange &range : ranges) {
            const qsizetype start = qMax(range.start, lineStart);
            const qsizetype end = qMin(range.end(), lineEnd);
            if (start >= end)
                continue;
            const qreal x1 = line.cursorToX(int(start));
            const qreal x2 = line.cursorToX(int(end));
            // In right-to-left text the end lies left of the start, hence the minimum and the
            // absolute width.
            const QRectF box(origin.x() + qMin(x1, x2), origin.y() + line.y(), qAbs(x2 - x1), line.height());
            p->fillRect(box.adjusted(-1, 0, 1, 0), fill);
        }
    }
}

// Replaces any style sheet the bar had. The rules name vertical bars only, and the zero line
// height is what removes the arrows.
void styleSlimScrollBar(QScrollBar *bar)
{
    bar->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 4px; min-height: 32px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(128, 128, 128, 170); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

// With two lines allowed, "a\r\nb\nc" gives a, separator, b, separator, and `cut` is true.
QString cardVisibleText(QStringView text, int maxLines, int maxChars, bool *cut)
{
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), maxChars));
    int lines = 1;
    qsizetype i = 0;
    for (; i < text.size() && out.size() < maxChars; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            // The \n that follows makes the break; handling both would give an empty line.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                continue;
            out.append(QChar::LineSeparator);
        } else if (c == QLatin1Char('\n')) {
            out.append(QChar::LineSeparator);
        } else {
            out.append(c);
            continue;
        }
        // Stops with `i` still on the break, so `cut` is true even if nothing follows that break.
        if (++lines > maxLines)
            break;
    }
    if (cut)
        *cut = i < text.size();
    return out;
}

// Rounds up and adds one line, so text that goes on reaches past the bottom edge: a height of 60
// at 17.55 per line gives 4 + 1 = 5.
int cardBodyMaxLines(qreal height, qreal lineHeight)
{
    return int(std::ceil(height / lineHeight)) + 1;
}

// Allows one character per 3 px and at least 8 per line: a width of 240 with 5 lines gives 400.
int cardBodyMaxChars(qreal width, int maxLines)
{
    return maxLines * qMax(8, int(width / 3));
}

void paintFadeOut(QPainter *p, const QRectF &box, qreal fade, const QColor &background)
{
    QLinearGradient gradient(0, box.bottom() - fade, 0, box.bottom());
    // The same colour at alpha 0, so only the opacity changes along the fade.
    QColor clear = background;
    clear.setAlpha(0);
    gradient.setColorAt(0, clear);
    gradient.setColorAt(1, background);
    p->fillRect(QRectF(box.left(), box.bottom() - fade, box.width(), fade), gradient);
}

} // namespace tavelo
