/*
 * Works out what a history card shows and where each part of it lies, without painting anything.
 * cardContentKind classifies the text, describeCard collects what is to be drawn, and cardActions
 * chooses the buttons; cardGeometry turns the last two into rectangles within a cell. hitTest then
 * maps a pointer position back to a part, using those same rectangles. A geometry therefore holds
 * only for the cell, content and action row it was made from, and must be made again when one of
 * them changes.
 */
#include "ui/history/card_layout.h"

#include <QFontMetricsF>

#include "history/copied_text.h"
#include "models/capture_time.h"
#include "ui/history/card_style.h"
#include "ui/history/program_icons.h"

namespace tavelo {

DetectedContent cardContentKind(const ClipboardItem &item, bool detectionOn)
{
    // Images, and all cards while detection is off, count as plain text and so get neither a top
    // row nor a content action. For the rest, one character above the limit is taken, so that a
    // text over the limit still reaches the detector as too long.
    if (!detectionOn || !item.isText())
        return PlainTextContent {};
    // Only the start decides: a longer text is plain whatever it holds.
    return detectContentType(item.textLeft(kMaxDetectedLength + 1));
}

CardContent describeCard(const ClipboardItem &item, const DetectedContent &kind, bool selected, bool withTime)
{
    CardContent c;
    c.image = item.isImage();
    c.tags = item.tags();
    if (withTime)
        c.time = captureTimeLabel(item.createdAt());
    c.pinned = item.pinned();
    c.selected = selected;
    c.source = item.source();
    // The icon is announced only when one was found, so that the layout does not keep room for an
    // empty square.
    c.sourceIcon = !c.source.isEmpty() && !programIcon(c.source).isNull();
    // An image has no body, top row or code style; those fields keep their defaults.
    if (c.image)
        return c;
    // A card shows a few hundred characters: a text megabytes long is not
    // decoded whole on every paint.
    c.body = trimWhiteSpace(item.textLeft(kCardTextLimit));
    if (const auto *url = std::get_if<UrlContent>(&kind)) {
        c.topRow = CardTopRow::favicon;
        c.host = url->host;
    } else if (const auto *color = std::get_if<ColorContent>(&kind)) {
        c.topRow = CardTopRow::swatch;
        c.swatchArgb = color->argb;
    }
    c.code = std::holds_alternative<CodeContent>(kind);
    return c;
}

namespace {

// The action rows hold pointers to these constants, so they must live as long as the program and
// are never copied into a row.
const CardAction kOpenUrl { CardPart::contentAction, QStringLiteral("compass"), 14, QStringLiteral("Open in browser") };
const CardAction kSendEmail { CardPart::contentAction, QStringLiteral("envelope"), 14, QStringLiteral("Send email") };
const CardAction kCopyDigits { CardPart::contentAction, QStringLiteral("phone"), 14, QStringLiteral("Copy digits") };
const CardAction kDelete { CardPart::deleteButton, QStringLiteral("xmark"), 15, QStringLiteral("Delete") };
const CardAction kCopy { CardPart::copyButton, QStringLiteral("doc.on.doc"), 15, QStringLiteral("Copy (Alt to trim)") };
const CardAction kSnippet { CardPart::snippetButton, QStringLiteral("bookmark"), 14,
    QStringLiteral("Save as snippet") };
const CardAction kTags { CardPart::tagsButton, QStringLiteral("tag"), 14, QStringLiteral("Tags") };
const CardAction kOpen { CardPart::openButton, QStringLiteral("arrow.up.forward.square"), 15, QStringLiteral("Open") };

const CardAction *contentActionFor(const DetectedContent &kind)
{
    if (std::holds_alternative<UrlContent>(kind))
        return &kOpenUrl;
    if (std::holds_alternative<EmailContent>(kind))
        return &kSendEmail;
    if (std::holds_alternative<PhoneContent>(kind))
        return &kCopyDigits;
    // Other kinds, such as code or a colour, have no action of their own.
    return nullptr;
}

} // namespace

qreal CardAction::width() const
{
    return iconSize + 2 * kActionPadding;
}

CardActionRow cardActions(const ClipboardItem &item, const DetectedContent &kind)
{
    // The order is the order on screen, left to right. A web address gets six buttons: open in
    // browser, delete, copy, snippet, tags and open. An image gets four, without the content
    // action and the snippet.
    CardActionRow row;
    if (item.isText())
        if (const CardAction *content = contentActionFor(kind))
            row.append(content);
    row.append(&kDelete);
    row.append(&kCopy);
    if (item.isText())
        row.append(&kSnippet);
    row.append(&kTags);
    row.append(&kOpen);
    return row;
}

const CardAction *cardAction(CardPart part)
{
    switch (part) {
    case CardPart::deleteButton:
        return &kDelete;
    case CardPart::copyButton:
        return &kCopy;
    case CardPart::snippetButton:
        return &kSnippet;
    case CardPart::tagsButton:
        return &kTags;
    case CardPart::openButton:
        return &kOpen;
    case CardPart::none:
    case CardPart::card:
    case CardPart::pinButton:
    // The content action depends on the kind, which is not known here; cardPartTooltip asks
    // contentActionFor for it instead.
    case CardPart::contentAction:
        break;
    }
    return nullptr;
}

QString cardPartTooltip(CardPart part, const DetectedContent &kind, bool pinned)
{
    if (part == CardPart::pinButton)
        return pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin");
    const CardAction *action = part == CardPart::contentAction ? contentActionFor(kind) : cardAction(part);
    return action ? action->tooltip : QString();
}

CardPart CardGeometry::hitTest(const QPointF &pos) const
{
    // The buttons lie on the card, so they are asked before the frame; the other way round every
    // press on them would count as a click on the card.
    if (pinButton.contains(pos))
        return CardPart::pinButton;
    for (const auto &[part, rect] : actions)
        if (rect.contains(pos))
            return part;
    if (frame.contains(pos))
        return CardPart::card;
    return CardPart::none;
}

CardGeometry cardGeometry(const QRectF &cell, const CardContent &content, const CardActionRow &actionRow)
{
    CardGeometry g;
    const qreal m = CardStyle::kOuterMargin;
    g.frame = cell.adjusted(m, m, -m, -m);
    const qreal pinSide = kPinIconSize + 2 * kPinPadding;
    g.pinButton = QRectF(g.frame.right() - kPinInset - pinSide, g.frame.top() + kPinInset, pinSide, pinSide);

    // The footer, the chips and the body are all measured from this padded area; only the pin
    // button is placed from the frame itself.
    const QRectF inner = g.frame.adjusted(kCardPaddingLeft, kCardPaddingTop, -kCardPaddingRight, -kCardPaddingBottom);

    // Bottom up: footer, divider, chips; the body takes what is left.
    const QRectF footer(inner.left(), inner.bottom() - kFooterHeight, inner.width(), kFooterHeight);
    qreal actionWidth = 0;
    for (const CardAction *action : actionRow)
        actionWidth += action->width();
    // Limited to the footer, so that on a narrow card the row does not begin left of it and the
    // time is left with a width of 0, not a negative one.
    const qreal actions = qMin(actionWidth, footer.width());
    g.actionRow = QRectF(footer.right() - actions, footer.top(), actions, footer.height());
    g.time = QRectF(footer.left(), footer.top(), footer.width() - actions, footer.height());
    // The icon is dropped when the time's area is not wider than three icons. Otherwise it takes
    // the left end, and setLeft shortens the time while its right edge stays.
    if (content.sourceIcon && g.time.width() > 3 * kSourceIconSize) {
        g.sourceIcon
            = QRectF(g.time.left(), g.time.center().y() - kSourceIconSize / 2, kSourceIconSize, kSourceIconSize);
        g.time.setLeft(g.sourceIcon.right() + kSourceIconGap);
    }
    // The rectangles touch each other and span the footer's height, so there is no dead gap
    // between two buttons.
    qreal x = g.actionRow.left();
    for (const CardAction *action : actionRow) {
        g.actions.append({ action->part, QRectF(x, footer.top(), action->width(), footer.height()) });
        x += action->width();
    }
    // The value is the middle of the line: with the footer at 100 the line covers 99 to 100 and
    // dividerY is 99.5. The content above ends at 99 less the gap.
    g.dividerY = footer.top() - 0.5; // a line 1 high just above the footer
    qreal bottom = footer.top() - 1 - kDividerGap;

    if (!content.tags.isEmpty()) {
        const QFontMetricsF fm(pixelFont(kChipFontPx));
        const qreal chipHeight = fm.height() + 2 * kChipPaddingV;
        // Flow the chips over the inner width, then put the block above the divider.
        QList<QRectF> chips;
        // Positions are relative to the block for now, because its height, and so its top, is
        // known only once all the chips have been placed.
        qreal x = 0, y = 0;
        for (const QString &tag : content.tags) {
            // A tag wider than the card gets a chip as wide as the whole line.
            const qreal w = qMin(fm.horizontalAdvance(tag) + 2 * kChipPaddingH, inner.width());
            // The test for x > 0 keeps the first chip of a line where it is, so a chip of full
            // width leaves no empty line above. With a width of 200, a second chip of 120 after
            // one of 120 wraps.
            if (x > 0 && x + w > inner.width()) {
                x = 0;
                y += chipHeight + kChipSpacing;
            }
            chips.append(QRectF(x, y, w, chipHeight));
            x += w + kChipSpacing;
        }
        // y is the top of the last line, so one chip height completes the block: three lines make
        // three heights and two spacings.
        const qreal blockHeight = y + chipHeight;
        const qreal top = bottom - blockHeight;
        for (QRectF &chip : chips)
            g.chips.append(chip.translated(inner.left(), top));
        // The body now ends above the chips; without tags it reaches down to the divider's gap.
        bottom = top - kChipsGapAbove;
    }

    qreal top = inner.top();
    // Text and image alike keep a strip free on their right, below the pin
    // button, so the pin never covers a thumbnail.
    const qreal bodyWidth = inner.width() - kBodyRightReserve;
    // The favicon or swatch row takes its height from the top of the body, and from text cards
    // only.
    if (!content.image && content.topRow != CardTopRow::none) {
        g.topRow = QRectF(inner.left(), top, bodyWidth, kTopRowHeight);
        top += kTopRowHeight + kTopRowGap;
    }
    // Many lines of chips can use up the height of the card; the body is then empty instead of
    // having a negative size.
    g.body = QRectF(inner.left(), top, qMax<qreal>(0, bodyWidth), qMax<qreal>(0, bottom - top));
    return g;
}

} // namespace tavelo
