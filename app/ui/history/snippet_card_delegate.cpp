/*
 * Paints snippet cards and tells which part of a card lies at a point. Both jobs use the same
 * chain of rectangles, cut from the cell inwards: frame, inner area, footer, divider, body.
 * Painting and hit testing therefore agree as long as neither computes positions of its own. The
 * delegate keeps no state per card; appearance and cell size come from callbacks asked at each
 * use.
 */
#include "ui/history/snippet_card_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "models/capture_time.h"
#include "ui/common/icons.h"
#include "ui/history/card_style.h"
#include "ui/history/snippet_list_model.h"

namespace tavelo {

namespace {

// Inner padding of the frame: left, top, right, bottom.
constexpr qreal kPadLeft = 12, kPadTop = 10, kPadRight = 12, kPadBottom = 6;
// Side of a button's square, which is also the footer's height: 14 + 2 * 4 = 22.
constexpr qreal kButton = SnippetCardDelegate::kIconSize + 2 * SnippetCardDelegate::kButtonPadding;
constexpr qreal kGapAboveDivider = 6;
const QColor kButtonGrey(0xFF8E8E93);

QRectF frameOf(const QRect &cell)
{
    const qreal m = CardStyle::kOuterMargin;
    return QRectF(cell).adjusted(m, m, -m, -m);
}

QRectF innerOf(const QRect &cell)
{
    return frameOf(cell).adjusted(kPadLeft, kPadTop, -kPadRight, -kPadBottom);
}

QRectF footerOf(const QRect &cell)
{
    const QRectF inner = innerOf(cell);
    return QRectF(inner.left(), inner.bottom() - kButton, inner.width(), kButton);
}

QRectF dividerOf(const QRect &cell)
{
    const QRectF footer = footerOf(cell);
    return QRectF(footer.left(), footer.top() - 1, footer.width(), 1);
}

// The body gets what the footer (22), divider (1) and gap (6) leave: an inner area 200 high gives
// 171. The lower bound of 0 keeps a very low cell from producing a negative height.
QRectF bodyOf(const QRect &cell)
{
    const QRectF inner = innerOf(cell);
    return QRectF(inner.left(), inner.top(), inner.width(),
        qMax<qreal>(0, dividerOf(cell).top() - kGapAboveDivider - inner.top()));
}

// Draws the text wrapped into `box` at the card's line height; fades the
// last line out when the text does not fit.
void paintBody(QPainter *p, const QRectF &box, const QString &text, const CardStyle &style)
{
    if (box.width() < 1 || box.height() < 1)
        return;
    const QFont font = cardBodyFont(false);
    const qreal lineHeight = cardBodyLineHeight(false);
    const int maxLines = cardBodyMaxLines(box.height(), lineHeight);
    bool cut = false;
    const QString shown = cardVisibleText(text, maxLines, cardBodyMaxChars(box.width(), maxLines), &cut);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal top = 0;
    bool overflows = false;
    // Lines advance by the fixed line height, not by their own. With lines of 18 in a box of 80,
    // the fifth starts at 72 and ends at 90, so it is drawn partly and counts as overflow. A line
    // that would start at or below the box's end stops the loop.
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (top >= box.height()) {
            overflows = true;
            break;
        }
        line.setLineWidth(box.width());
        // Centres the line within the fixed line height.
        line.setPosition(QPointF(0, top + (lineHeight - line.height()) / 2));
        top += lineHeight;
    }
    layout.endLayout();
    // The half pixel absorbs rounding. Text already cut before the layout also counts, even if the
    // remaining lines fit.
    overflows = overflows || top > box.height() + 0.5 || cut;
    p->save();
    // Keeps a partly fitting last line from running into the divider.
    p->setClipRect(box);
    p->setPen(style.text);
    layout.draw(p, box.topLeft());
    if (overflows) {
        paintFadeOut(p, box, qMin(box.height(), lineHeight * 1.2), style.background);
    }
    p->restore();
}

} // namespace

SnippetCardDelegate::SnippetCardDelegate(std::function<bool()> dark, std::function<QSize()> cellSize, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_dark(std::move(dark))
    , m_cellSize(std::move(cellSize))
{
}

QSize SnippetCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_cellSize();
}

// The buttons sit at the footer's right end without a gap: Delete takes the last 22 pixels, Copy
// the 22 before them. Part::none gives an empty rectangle.
QRectF SnippetCardDelegate::partRect(const QRect &cell, Part part)
{
    const QRectF footer = footerOf(cell);
    switch (part) {
    case Part::deleteButton:
        return QRectF(footer.right() - kButton, footer.top(), kButton, kButton);
    case Part::copyButton:
        return QRectF(footer.right() - 2 * kButton, footer.top(), kButton, kButton);
    case Part::card:
        return frameOf(cell);
    case Part::none:
        break;
    }
    return {};
}

// The buttons are tried before the card because they lie inside it; with the card first, neither
// button would ever be found. The margin around the frame is Part::none.
SnippetCardDelegate::Part SnippetCardDelegate::partAt(const QRect &cell, const QPoint &pos)
{
    for (Part part : { Part::copyButton, Part::deleteButton, Part::card })
        if (partRect(cell, part).contains(pos))
            return part;
    return Part::none;
}

// Paints from back to front: the shadow first, so the card covers all of it but the shifted edge,
// then background, border, text and footer.
void SnippetCardDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CardStyle style = CardStyle::forAppearance(m_dark());
    const QRect cell = option.rect;
    const QRectF frame = frameOf(cell);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath shadow;
    shadow.addRoundedRect(
        frame.translated(0, CardStyle::kShadowOffsetY), CardStyle::kCornerRadius, CardStyle::kCornerRadius);
    p->fillPath(shadow, style.shadow);
    QPainterPath path;
    path.addRoundedRect(frame, CardStyle::kCornerRadius, CardStyle::kCornerRadius);
    p->fillPath(path, style.background);
    p->setPen(QPen(style.border, CardStyle::kBorderWidth));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), CardStyle::kCornerRadius, CardStyle::kCornerRadius);

    paintBody(p, bodyOf(cell), index.data(Qt::DisplayRole).toString(), style);
    p->fillRect(dividerOf(cell), style.border);

    // The footer: the saving time, then Copy and Delete.
    const QRectF footer = footerOf(cell);
    const QRectF copy = partRect(cell, Part::copyButton);
    const QFont caption = pixelFont(10.5);
    p->setFont(caption);
    p->setPen(style.muted);
    // Ends 4 pixels before the Copy button; a longer label is elided rather than drawn beneath the
    // icon.
    const QRectF time(footer.left(), footer.top(), copy.left() - footer.left() - 4, footer.height());
    p->drawText(time, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(caption).elidedText(
            captureTimeLabel(index.data(SnippetListModel::CreatedAtRole).toString()), Qt::ElideRight, time.width()));
    drawSymbol(*p, copy, QStringLiteral("doc.on.doc"), kIconSize, kButtonGrey);
    drawSymbol(*p, partRect(cell, Part::deleteButton), QStringLiteral("trash"), kIconSize, kButtonGrey);
    p->restore();
}

} // namespace tavelo
