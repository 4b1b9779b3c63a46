#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include "history/search_matches.h"

class QPainter;
class QPointF;
class QRectF;
class QScrollBar;
class QTextLayout;

namespace tavelo {

// The card look shared by the history, snippet and tag cards, in the light
// or the dark appearance (the theme setting).
struct CardStyle {
    QColor background;
    QColor border;
    QColor shadow; // black at the appearance's opacity
    QColor muted; // capture time, site row, swatch label
    QColor text;
    QColor placeholder; // an image that cannot be shown
    bool dark = false;

    static const QColor kHighlightBlue; // selection ring, pinned icon, tag chips; not the accent colour
    static const QColor kActionIconColor; // the symbols of a card's buttons, in both appearances
    static constexpr int kBorderWidth = 1;
    static constexpr int kSelectedBorderWidth = 2;
    static constexpr qreal kCornerRadius = 10;
    static constexpr int kOuterMargin = 6;
    static constexpr int kShadowOffsetY = 2;
    static constexpr qreal kShadowBlur = 6;

    static CardStyle forAppearance(bool dark);
};

// A font of `px` logical pixels (fractions kept).
QFont pixelFont(qreal px, const QFont &base = QFont());
// The body text of a card: size 13 (line height 1.35); code: "Menlo",
// "Courier New", then the system monospace font, size 12 (line height 1.4).
QFont cardBodyFont(bool code);
qreal cardBodyLineHeight(bool code);

// As much of a card's text as a body of `maxLines` lines can show, at most
// `maxChars` code units, with line breaks as line separators (QTextLayout
// breaks lines only at those): a card lays out a few hundred characters
// whatever the length of its text.
// `cut` tells whether text was left out.
QString cardVisibleText(QStringView text, int maxLines, int maxChars, bool *cut = nullptr);
// The line and character bounds of cardVisibleText for a body of this size.
int cardBodyMaxLines(qreal height, qreal lineHeight);
int cardBodyMaxChars(qreal width, int maxLines);

// Fades the bottom `fade` pixels of `box` into `background`: a card's text
// that does not fit ends softly.
void paintFadeOut(QPainter *p, const QRectF &box, qreal fade, const QColor &background);

// The mark of a record added while it cannot be saved: an amber dot and
// "Not saved" in the painter's font, at the left or the right of `area`
// (`alignRight`).
inline const QString kNotSavedLabel = QStringLiteral("Not saved");
void paintNotSavedMark(QPainter *p, const QRectF &area, bool alignRight);

// A card button under the pointer or held down: a faint rounded fill.
void paintButtonFeedback(QPainter *p, const QRectF &button, bool hovered, bool pressed, bool dark);
// A card's pin symbol centred in `button`: filled in the highlight blue when
// pinned, else the outline in `muted`, faded.
void paintPinSymbol(QPainter *p, const QRectF &button, bool pinned, const QColor &muted);

// The fill behind the words a search matched on a card: the accent colour,
// light enough for the text over it to stay readable.
QColor searchMatchFill(const QColor &accent, bool dark);
// Fills the stretches `ranges` of the text laid out in `layout`, drawn at
// `origin`, with `fill`, on its first `lines` lines (all when negative);
// drawn before the text, it marks the search's matches.
void paintTextRanges(QPainter *p, const QTextLayout &layout, const QPointF &origin, const QList<TextRange> &ranges,
    const QColor &fill, int lines = -1);

// The slim, rounded scroll bar of the history layouts, without arrows.
void styleSlimScrollBar(QScrollBar *bar);

} // namespace tavelo
