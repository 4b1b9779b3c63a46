#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QtGlobal>

#include "models/clipboard_item.h"
#include "models/detect_content_type.h"

namespace tavelo {

// The most of a text a card's body takes: far more than a card can show.
constexpr qsizetype kCardTextLimit = 20000;

// The optional row above a text card's body.
enum class CardTopRow { none, favicon, swatch };

// What one history card shows, decided from the record and the settings
// before anything is drawn.
struct CardContent {
    bool image = false;
    CardTopRow topRow = CardTopRow::none;
    QString host; // favicon row
    quint32 swatchArgb = 0; // swatch row
    bool code = false; // body in the monospaced font
    QString body; // text trimmed at both ends (text entries), its first kCardTextLimit code units
    QStringList tags;
    QString time; // "Mar 5 14:07"
    bool pinned = false;
    bool selected = false;
    QString source; // the program it was copied from, when known
    bool sourceIcon = false; // that program has an icon (programIcon)
};

// The content kind of a text entry as its card uses it: detection while the
// flag is on, plain text otherwise.
DetectedContent cardContentKind(const ClipboardItem &item, bool detectionOn);
// `withTime` false leaves `time` empty (geometry and hit tests need no time).
CardContent describeCard(const ClipboardItem &item, const DetectedContent &kind, bool selected, bool withTime = true);

// The parts of a card a press can hit: the card itself, the pin button and
// the buttons of the action row.
enum class CardPart {
    none,
    card,
    pinButton,
    contentAction, // open the web address, write the e-mail, copy the phone digits
    deleteButton,
    copyButton,
    snippetButton,
    tagsButton,
    openButton,
};

// One button of a card's action row.
struct CardAction {
    CardPart part;
    QString icon; // symbol name (ui/common/icons.h)
    int iconSize;
    QString tooltip;

    qreal width() const;
};

// The buttons of a record's action row, left to right (shared, never freed).
using CardActionRow = QVarLengthArray<const CardAction *, 6>;

// Text entries of the detected kind web address, e-mail or phone number get
// the content action first; text entries get "Save as snippet".
CardActionRow cardActions(const ClipboardItem &item, const DetectedContent &kind);
// The button of a part that is the same on every card (delete, copy, save
// as snippet, tags, open); nothing for the others.
const CardAction *cardAction(CardPart part);
// The tooltip of a part ("Pin" or "Unpin" for the pin button of `pinned`).
QString cardPartTooltip(CardPart part, const DetectedContent &kind, bool pinned);

// Where everything of one card lies inside its grid cell.
struct CardGeometry {
    QRectF frame; // the rounded frame (cell minus the outer margin)
    QRectF pinButton; // over the frame's top-right corner
    QRectF topRow; // empty when there is none
    QRectF body; // text or image
    QList<QRectF> chips;
    qreal dividerY = 0;
    QRectF sourceIcon; // before the time, when the program has an icon
    QRectF time;
    QRectF actionRow; // the record's action buttons, right of the time
    QVarLengthArray<std::pair<CardPart, QRectF>, 6> actions;

    CardPart hitTest(const QPointF &pos) const;
};

inline constexpr qreal kCardPaddingLeft = 12;
inline constexpr qreal kCardPaddingTop = 10;
inline constexpr qreal kCardPaddingRight = 12;
inline constexpr qreal kCardPaddingBottom = 6;
inline constexpr qreal kPinIconSize = 14;
inline constexpr qreal kPinPadding = 4;
inline constexpr qreal kPinInset = 4;
inline constexpr qreal kBodyRightReserve = 18; // below the pin button
inline constexpr qreal kTopRowHeight = 14;
inline constexpr qreal kTopRowGap = 4;
inline constexpr qreal kTopRowIconTextGap = 5;
inline constexpr qreal kChipsGapAbove = 6;
inline constexpr qreal kChipSpacing = 4;
inline constexpr qreal kChipPaddingH = 6;
inline constexpr qreal kChipPaddingV = 2;
inline constexpr qreal kChipFontPx = 10;
inline constexpr qreal kDividerGap = 6;
inline constexpr qreal kFooterHeight = 23; // an icon of 15 with padding 4
inline constexpr qreal kActionPadding = 4;
inline constexpr qreal kSmallTextPx = 10.5;
inline constexpr qreal kSourceIconSize = 12;
inline constexpr qreal kSourceIconGap = 4;
inline constexpr qreal kImageCornerRadius = 6;
inline constexpr int kCardImageDecodeWidth = 620;

CardGeometry cardGeometry(const QRectF &cell, const CardContent &content, const CardActionRow &actions = {});

} // namespace tavelo
