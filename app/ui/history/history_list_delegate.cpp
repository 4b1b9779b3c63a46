/*
 * Draws the entries of the expandable list and works out their heights and hit areas. sizeFor,
 * hitTest and paint measure with the same constants, cardBox and
 * ClipboardItemExpandableHeader::place, so a change of spacing in one has to be matched in the
 * others. The set of expanded keys chooses between the first lines of a text and its long form,
 * whose height is cached for the current item width. setItemWidth, toggleExpanded and setPressed
 * only change state: the caller has to ask for the new layout or the repaint.
 */
#include "ui/history/history_list_delegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

#include "capture/app_state.h"
#include "history/history_store.h"
#include "models/capture_time.h"
#include "ui/common/app_palette.h"
#include "ui/common/icons.h"
#include "ui/history/card_layout.h"
#include "ui/history/card_style.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/history_list_model.h"

namespace tavelo {

namespace {

constexpr qreal kTextPx = 13;
constexpr qreal kDatePadding = 8;

QFont textFont()
{
    return pixelFont(kTextPx);
}

qreal lineHeight()
{
    return QFontMetricsF(textFont()).lineSpacing();
}

qreal dateHeight()
{
    // The padding counts twice, above and below the label; drawDate in paint takes both off again.
    return QFontMetricsF(pixelFont(kSmallTextPx)).height() + 2 * kDatePadding;
}

// A header button as wide as the grid's: its symbol and the padding around it.
QRectF buttonBox(qreal left, qreal middle, qreal symbolSize, qreal padding)
{
    // A symbol of 16 with a padding of 6 gives a square of 28, centred on `middle`.
    const qreal side = symbolSize + 2 * padding;
    return QRectF(left, middle - side / 2, side, side);
}

const CardAction &copyAction()
{
    // The result is dereferenced unchecked, so cardAction must know this part; the same holds for
    // deleteAction.
    return *cardAction(CardPart::copyButton);
}

const CardAction &deleteAction()
{
    return *cardAction(CardPart::deleteButton);
}

QString withLineSeparators(QString text)
{
    // Pairs go first: otherwise "\r\n" would turn into two line breaks. QTextLayout breaks lines
    // at the line separator, not at a plain newline.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

bool hasExpandArrow(const QString &text)
{
    // The size counts UTF-16 units: a single line of 63 gets no arrow, one of 64 does.
    return text.size() >= 64 || text.contains(QLatin1Char('\n'));
}

bool hasExpandArrow(const ClipboardItem &record)
{
    // A code unit takes at most three bytes: 192 bytes hold at least 64.
    const QByteArray &utf8 = record.textUtf8();
    // Long texts are settled by their byte count alone. Shorter ones need the exact test: 150
    // bytes may be 150 ASCII units or only 50 three-byte ones.
    return utf8.size() >= 3 * 64 || hasExpandArrow(record.text());
}

ClipboardItemExpandableHeader ClipboardItemExpandableHeader::place(const QRectF &top, bool withArrow)
{
    // Without an arrow its rectangle stays empty and so contains no point.
    ClipboardItemExpandableHeader h;
    h.frame = QRectF(top.left(), top.top(), top.width(), kHeight);
    const qreal middle = h.frame.center().y();
    // Each symbol's padding lies outside the text's edges.
    h.copyButton = buttonBox(top.left() - kActionPadding, middle, copyAction().iconSize, kActionPadding);
    h.pinButton = buttonBox(h.copyButton.right() + kButtonGap, middle, kPinIconSize, kPinPadding);
    h.deleteButton = buttonBox(h.pinButton.right() + kButtonGap, middle, deleteAction().iconSize, kActionPadding);
    if (withArrow) {
        const qreal side = kArrowSize + 2 * kActionPadding;
        // The symbol, not its box, ends at the right edge: with an edge at 300, a symbol of 12 and
        // a padding of 6, the box runs from 282 to 306 and the symbol from 288 to 300.
        h.arrow = buttonBox(top.right() + kActionPadding - side, middle, kArrowSize, kActionPadding);
    }
    return h;
}

ExpandableEntryColors ExpandableEntryColors::from(const QPalette &palette)
{
    return ExpandableEntryColors {
        .background = palette.color(QPalette::AlternateBase),
        .header = palette.color(QPalette::Base),
        .border = palette.color(QPalette::Mid),
        .text = palette.color(QPalette::Text),
        .muted = palette.color(QPalette::PlaceholderText),
    };
}

HistoryListDelegate::HistoryListDelegate(AppState &state, DecodedImageCache &images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
    , m_images(images)
{
}

void HistoryListDelegate::setItemWidth(int width)
{
    // An unchanged width keeps the cached heights, which spares laying out every expanded text
    // again.
    if (width == m_itemWidth)
        return;
    m_itemWidth = width;
    // The heights come from wrapping at the old width and no longer hold.
    m_expandedHeights.clear();
}

void HistoryListDelegate::toggleExpanded(const RecordKey &key)
{
    // remove() returns false for a key that was not in the set, which is then added. A cached
    // height can stay, as it is read only while the entry is expanded.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
}

void HistoryListDelegate::setPressed(int row, ExpandablePart part)
{
    // The press is held by row number, not by key. The part `none` matches no button in paint, so
    // it ends the feedback.
    m_pressedRow = row;
    m_pressedPart = part;
}

void HistoryListDelegate::keepOnly(const QSet<RecordKey> &shown)
{
    // erase() returns the next iterator, which keeps the loop valid while entries go. Without this
    // clean-up, the keys and heights of records no longer shown would pile up.
    for (auto it = m_expanded.begin(); it != m_expanded.end();)
        it = shown.contains(*it) ? std::next(it) : m_expanded.erase(it);
    for (auto it = m_expandedHeights.begin(); it != m_expandedHeights.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_expandedHeights.erase(it);
}

QString HistoryListDelegate::expandedText(const ClipboardItem &record)
{
    // One unit more than the limit is asked for, which tells a text that was cut from one that
    // just fits.
    QString text = record.textLeft(kExpandedLength + 1);
    if (text.size() > kExpandedLength) {
        text.truncate(kExpandedLength);
        // The cut may fall inside a surrogate pair; half a pair is no character, so it is dropped
        // before the ellipsis is added.
        if (text.back().isHighSurrogate())
            text.chop(1);
        text.append(QChar(0x2026));
    }
    return withLineSeparators(std::move(text));
}

QRectF HistoryListDelegate::cardBox(const QRectF &cell) const
{
    return cell.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}

qreal HistoryListDelegate::expandedTextHeight(const ClipboardItem &record) const
{
    // The cache is looked up by key alone, so it relies on a key standing for the same text
    // throughout.
    if (auto it = m_expandedHeights.constFind(record.key()); it != m_expandedHeights.constEnd())
        return *it;
    QTextLayout layout(expandedText(record), textFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // The lower bound keeps the wrap width positive while the item width is still unset or smaller
    // than the padding.
    const qreal width = qMax<qreal>(10, m_itemWidth - 2 * kPadding);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the next createLine(), because the next line starts where
        // this one ends.
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    // An empty text still takes one line. Whole multiples of lineHeight() match the way paint
    // places its lines.
    const qreal height = qMax(1, lines) * lineHeight();
    m_expandedHeights.insert(record.key(), height);
    return height;
}

QSize HistoryListDelegate::sizeFor(const ClipboardItem &record) const
{
    // The same sum as the steps of `y` in paint; the 1 is the divider line.
    qreal height = 2 * kMargin + 2 * kPadding + ClipboardItemExpandableHeader::kHeight + 1 + kDividerGap;
    if (record.isImage())
        height += dateHeight() + kImageBoxHeight;
    else
        height += (isExpanded(record) ? expandedTextHeight(record) : kCollapsedLines * lineHeight()) + dateHeight();
    // The item width is that of the card, so the cell adds a margin on both sides. Rounding up
    // keeps a height of 150.2 from losing its last fraction.
    return QSize(int(m_itemWidth + 2 * kMargin), int(std::ceil(height)));
}

QSize HistoryListDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const std::optional<ClipboardItem> record = HistoryListModel::recordOf(index);
    if (!record)
        return QSize(m_itemWidth, 10);
    return sizeFor(*record);
}

ExpandablePart HistoryListDelegate::hitTest(const QRectF &cell, const ClipboardItem &record, const QPointF &pos) const
{
    const QRectF box = cardBox(cell);
    // The margin between two cards belongs to neither of them.
    if (!box.contains(pos))
        return ExpandablePart::none;
    const QRectF content = box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // The arrow has no part of its own: a press on it within the header's frame counts as the
    // header.
    const auto header = ClipboardItemExpandableHeader::place(content, record.isText() && hasExpandArrow(record));
    // The buttons are tested before the header, whose frame they overlap; the other way round they
    // could hardly be hit.
    if (header.copyButton.contains(pos))
        return ExpandablePart::copyButton;
    if (header.pinButton.contains(pos))
        return ExpandablePart::pinButton;
    if (header.deleteButton.contains(pos))
        return ExpandablePart::deleteButton;
    if (header.frame.contains(pos))
        return ExpandablePart::header;
    return ExpandablePart::body;
}

void HistoryListDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const std::optional<ClipboardItem> found = HistoryListModel::recordOf(index);
    if (!found)
        return;
    const ClipboardItem &record = *found;
    const QRectF box = cardBox(QRectF(option.rect));
    const ExpandableEntryColors colors = ExpandableEntryColors::from(option.palette);
    // Taken from the colour actually painted, so the press feedback and the match marks suit the
    // palette in use.
    const bool dark = colors.background.lightnessF() < 0.5;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(box, CardStyle::kCornerRadius, CardStyle::kCornerRadius);
    p->fillPath(frame, colors.background);

    const QRectF content = box.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const bool arrow = record.isText() && hasExpandArrow(record);
    const auto header = ClipboardItemExpandableHeader::place(content, arrow);
    // The header's band, its top corners rounded, holds the buttons with
    // their padding.
    const QRectF band = header.frame.adjusted(-kActionPadding, 0, kActionPadding, 0);
    QPainterPath headerFrame;
    // The rectangle over the lower half overlaps the rounded one and squares its bottom corners.
    // With the default odd-even rule the overlap would be left unfilled.
    headerFrame.setFillRule(Qt::WindingFill);
    headerFrame.addRoundedRect(band, 10, 10);
    headerFrame.addRect(band.adjusted(0, band.height() / 2, 0, 0));
    p->fillPath(headerFrame.simplified(), colors.header);
    p->setPen(QPen(colors.border, 1));
    // The border comes after both fills, or the header's band would cover part of it.
    p->drawPath(frame);

    // The grid card's buttons: its symbols, colours and press feedback.
    auto pressed = [&](ExpandablePart part) { return index.row() == m_pressedRow && part == m_pressedPart; };
    paintButtonFeedback(p, header.copyButton, false, pressed(ExpandablePart::copyButton), dark);
    drawSymbol(*p, header.copyButton, copyAction().icon, copyAction().iconSize, CardStyle::kActionIconColor);
    paintButtonFeedback(p, header.pinButton, false, pressed(ExpandablePart::pinButton), dark);
    paintPinSymbol(p, header.pinButton, record.pinned(), colors.muted);
    paintButtonFeedback(p, header.deleteButton, false, pressed(ExpandablePart::deleteButton), dark);
    drawSymbol(*p, header.deleteButton, deleteAction().icon, deleteAction().iconSize, CardStyle::kActionIconColor);
    const bool expanded = isExpanded(record);
    if (arrow) {
        p->save();
        // The origin moves to the arrow's centre so that the half turn leaves it in place; the
        // rectangle below is therefore given around zero.
        p->translate(header.arrow.center());
        if (expanded)
            p->rotate(180);
        drawSymbol(*p,
            QRectF(-header.arrow.width() / 2, -header.arrow.height() / 2, header.arrow.width(), header.arrow.height()),
            QStringLiteral("chevron.down"), ClipboardItemExpandableHeader::kArrowSize, colors.muted);
        p->restore();
    }

    qreal y = header.frame.bottom();
    p->fillRect(QRectF(content.left(), y, content.width(), 1), colors.border);
    y += 1 + kDividerGap;

    const QFont dateFont = pixelFont(kSmallTextPx);
    const qreal dateH = dateHeight();
    // Shared by both kinds of entry: an image has its date above it, a text below it.
    auto drawDate = [&](qreal top) {
        p->setFont(dateFont);
        p->setPen(colors.muted);
        const QRectF r(content.left(), top + kDatePadding, content.width(), dateH - 2 * kDatePadding);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(dateFont).elidedText(captureTimeLabel(record.createdAt()), Qt::ElideRight, r.width()));
        if (m_state.historyStore().isNotSaved(record))
            paintNotSavedMark(p, r, true);
    };

    if (record.isImage()) {
        drawDate(y);
        y += dateH;
        // On a narrow card the box shrinks to the content's width, while its height stays as
        // sizeFor counted it.
        const qreal boxWidth = qMin(kImageBoxWidth, content.width());
        const QRectF imageBox(content.center().x() - boxWidth / 2, y, boxWidth, kImageBoxHeight);
        const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
        ImageRequest request;
        request.path = record.text();
        request.decodeWidth = kImageDecodeWidth;
        // The box is asked for in device pixels: 200 by 100 at a ratio of 2 requests 400 by 200.
        request.box = (imageBox.size() * dpr).toSize();
        request.fit = ImageFit::contain;
        QImage image;
        // A status other than ready or failed draws nothing and leaves the box empty;
        // refreshRecord repaints the entry once its image has arrived.
        const auto status = m_images.image(request, &image);
        if (status == DecodedImageCache::Status::ready) {
            // With the ratio set, drawImage paints at logical size. image.size() still counts
            // pixels, hence the division for centring.
            image.setDevicePixelRatio(dpr);
            const QSizeF shown = QSizeF(image.size()) / dpr;
            p->drawImage(
                QPointF(imageBox.center().x() - shown.width() / 2, imageBox.center().y() - shown.height() / 2), image);
        } else if (status == DecodedImageCache::Status::failed) {
            drawSymbol(*p, imageBox, QStringLiteral("photo"), 28, colors.muted);
        }
    } else {
        const qreal textHeight = expanded ? expandedTextHeight(record) : kCollapsedLines * lineHeight();
        // The collapsed form shows just a few lines, so a bounded beginning is enough and a huge
        // text is not laid out in full.
        const QString text = expanded ? expandedText(record) : withLineSeparators(record.textLeft(2000));
        const QRectF textBox(content.left(), y, content.width(), textHeight);
        QTextLayout layout(text, textFont());
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(textOption);
        const qreal lh = lineHeight();
        layout.beginLayout();
        int lines = 0;
        bool cut = false; // the collapsed text goes on after its last line
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textBox.width());
            // Lines are spaced by the font's line height and not by their own, so a taller
            // fallback glyph cannot push the text past the height reserved for it.
            line.setPosition(QPointF(0, lines * lh));
            ++lines;
            if (!expanded && lines == kCollapsedLines) {
                // If the last line starts at 120 and holds 50 units, it ends at 170, and a text of
                // 200 is cut.
                cut = line.textStart() + line.textLength() < text.size();
                break;
            }
        }
        layout.endLayout();
        p->save();
        // Glyphs that reach beyond their line must not spill over the date or the border.
        p->setClipRect(textBox);
        // The search's matches, marked behind the text; the last line of a
        // cut text is laid out again, with its ellipsis.
        const HistorySearch &search = m_state.historySearch().read();
        const bool marked = search.matches > 0;
        const QColor markFill = searchMatchFill(accentColorValue(m_state.accentColor.read()), dark);
        if (marked)
            paintTextRanges(p, layout, textBox.topLeft(), searchMatchRanges(text, search.textQuery), markFill,
                cut ? layout.lineCount() - 1 : -1);
        p->setPen(colors.text);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (!cut || i < layout.lineCount() - 1) {
                line.draw(p, textBox.topLeft());
                continue;
            }
            // Taken past the end of this line, so that there is text to fill the width and to
            // elide.
            QString rest = text.mid(line.textStart(), 400);
            // Line breaks become spaces, since the elided text has to stay on one line.
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            QTextLayout last(QFontMetricsF(textFont()).elidedText(rest, Qt::ElideRight, textBox.width()), textFont());
            last.beginLayout();
            // The extra pixel absorbs rounding: without it, text elided to exactly this width
            // might wrap and lose its end.
            last.createLine().setLineWidth(textBox.width() + 1);
            last.endLayout();
            const QPointF at(textBox.left(), textBox.top() + i * lh);
            if (marked)
                paintTextRanges(p, last, at, searchMatchRanges(last.text(), search.textQuery), markFill);
            last.draw(p, at);
        }
        p->restore();
        drawDate(y + textHeight);
    }
    p->restore();
}

bool HistoryListDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Other help events leave the record empty and go to the base class.
    const std::optional<ClipboardItem> record
        = event->type() == QEvent::ToolTip ? HistoryListModel::recordOf(index) : std::nullopt;
    if (record) {
        const ExpandablePart part = hitTest(QRectF(option.rect), *record, event->pos());
        if (part == ExpandablePart::pinButton) {
            QToolTip::showText(event->globalPos(), QStringLiteral("pin"), view);
            return true;
        }
        // Returning true after hiding keeps the base class from showing a tool tip for the rest of
        // the card, and removes the pin's once the pointer has left it.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace tavelo
