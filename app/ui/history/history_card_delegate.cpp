/*
 * Paints the cards of the history grid and tells where the parts of a card lie. A record is turned
 * into a content kind, then into a description of the card, then into rectangles, which are drawn
 * back to front from the shadow to the pin button. Hit tests and tooltips get their rectangles by
 * the same steps, so they match what is on screen. Kinds, time labels, text layouts and shadows
 * are cached, because painting runs again for each visible cell. The view has to report cell size,
 * hover and press, and to repaint the rows concerned itself.
 */
#include "ui/history/history_card_delegate.h"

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
#include "ui/history/decoded_image_cache.h"
#include "ui/history/favicon_cache.h"
#include "ui/history/history_list_model.h"
#include "ui/history/program_icons.h"

namespace tavelo {

namespace {

constexpr int kShadowExtent = 12; // blur 6 spreads about twice as far
constexpr int kMaxKindCache = 50000;

// A blur of a black shadow's alpha: three box passes each way, close to a
// Gaussian. Works on the alpha bytes in place (black premultiplied: alpha only).
void blurAlpha(QImage &image, int radius)
{
    const int w = image.width(), h = image.height();
    // Pixels are addressed as 32-bit words, so the image must have a 32-bit format; bytesPerLine()
    // counts bytes, hence the division by four.
    const qsizetype stride = image.bytesPerLine() / 4;
    auto *pixels = reinterpret_cast<QRgb *>(image.bits());
    std::vector<int> line(std::max(w, h));
    const int span = 2 * radius + 1;
    // One box blur along a row (step 1) or a column (step stride). The alphas are copied to `line`
    // first, because the pass overwrites pixels whose old values it still needs. With radius 2 the
    // span is 5, so a lone alpha of 250 becomes five pixels of 50.
    auto pass = [&](QRgb *first, int count, qsizetype step) {
        for (int i = 0; i < count; ++i)
            line[i] = qAlpha(first[i * step]);
        // A running sum keeps the cost independent of the radius. Pixels beyond either end count
        // as zero: the sum starts with pixels 0 to radius, then each step adds the one coming in
        // and drops the one going out.
        int sum = 0;
        for (int i = 0; i <= radius && i < count; ++i)
            sum += line[i];
        for (int i = 0; i < count; ++i) {
            first[i * step] = uint(sum / span) << 24;
            const int out = i - radius, in = i + radius + 1;
            sum += (in < count ? line[in] : 0) - (out >= 0 ? line[out] : 0);
        }
    };
    for (int k = 0; k < 3; ++k) {
        for (int y = 0; y < h; ++y)
            pass(pixels + y * stride, w, 1);
        for (int x = 0; x < w; ++x)
            pass(pixels + x, h, stride);
    }
}

} // namespace

// A laid-out card text, ready to draw at any position, and whether some of the text did not fit
// its box.
struct HistoryCardDelegate::BodyText {
    QTextLayout layout;
    bool overflows = false;
};

// Entries go into both QCaches at the default cost of 1, so the limits are counts: 400 text
// layouts and 16 shadows.
HistoryCardDelegate::HistoryCardDelegate(
    AppState &state, DecodedImageCache &images, FaviconCache &favicons, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
    , m_images(images)
    , m_favicons(favicons)
    , m_bodies(400)
    , m_shadows(16)
{
}

// Defined here and not in the header, because the cache of layouts deletes BodyText objects and
// that type is complete only in this file.
HistoryCardDelegate::~HistoryCardDelegate() = default;

// The index plays no part: all cards share the size last set, which a view with uniform item sizes
// relies on.
QSize HistoryCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return m_cellSize;
}

// Images, and all records while detection is off, count as plain text and bypass the cache. Kinds
// cached earlier therefore survive switching the flag until clearKinds() is called.
DetectedContent HistoryCardDelegate::contentKind(const ClipboardItem &record) const
{
    if (!record.isText() || !m_state.smartTypeDetectionFlag.read())
        return PlainTextContent {};
    const RecordKey key = record.key();
    if (auto it = m_kinds.constFind(key); it != m_kinds.constEnd())
        return *it;
    // The cache is emptied as a whole once it holds more than 50000 kinds; those still needed are
    // detected again on their next use.
    if (m_kinds.size() > kMaxKindCache)
        m_kinds.clear();
    const DetectedContent kind = cardContentKind(record, true);
    m_kinds.insert(key, kind);
    return kind;
}

CardContent HistoryCardDelegate::content(const ClipboardItem &record) const
{
    return describeCard(record, contentKind(record), isSelected(record));
}

bool HistoryCardDelegate::isSelected(const ClipboardItem &record) const
{
    // The check for an empty selection comes first, so the common case does not build a key for
    // each card painted.
    const QSet<RecordKey> &selection = m_state.selectedItems.read();
    return !selection.isEmpty() && selection.contains(record.key());
}

// Must go through the same kind, description and actions as paintCard(), or clicks and tooltips
// would miss the buttons drawn. The selection is left out here, so the rectangles may not come to
// depend on it.
CardGeometry HistoryCardDelegate::geometry(const QRectF &cell, const ClipboardItem &record) const
{
    const DetectedContent kind = contentKind(record);
    return cardGeometry(cell, describeCard(record, kind, false, false), cardActions(record, kind));
}

// The reference points into the hash and may dangle after the next insertion or clearing, so
// callers copy it at once, as paintCard() does into its content.
const QString &HistoryCardDelegate::timeLabel(const QString &createdAt) const
{
    if (auto it = m_timeLabels.constFind(createdAt); it != m_timeLabels.constEnd())
        return *it;
    if (m_timeLabels.size() > kMaxKindCache)
        m_timeLabels.clear();
    return *m_timeLabels.insert(createdAt, captureTimeLabel(createdAt));
}

// Only stores the state for the next paint; the caller repaints the old and the new row.
void HistoryCardDelegate::setHovered(int row, CardPart part)
{
    m_hoverRow = row;
    m_hoverPart = part;
}

void HistoryCardDelegate::setPressed(int row, CardPart part)
{
    m_pressRow = row;
    m_pressPart = part;
}

void HistoryCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An index without a record leaves its cell empty.
    const std::optional<ClipboardItem> record = HistoryListModel::recordOf(index);
    if (!record)
        return;
    // Hover and press belong to one row each, so a card in another row is drawn without
    // highlights.
    const CardPart hovered = index.row() == m_hoverRow ? m_hoverPart : CardPart::none;
    const CardPart pressed = index.row() == m_pressRow ? m_pressPart : CardPart::none;
    paintCard(painter, QRectF(option.rect), *record, true, hovered, pressed);
    // The style reports focus for the view's current item; the second condition lets the view hide
    // the ring after a mouse press.
    if (option.state.testFlag(QStyle::State_HasFocus) && m_showFocus)
        paintFocus(painter, QRectF(option.rect));
}

void HistoryCardDelegate::paintFocus(QPainter *p, const QRectF &cell) const
{
    // The current card for the keyboard: a thin ring just outside the frame.
    const qreal m = CardStyle::kOuterMargin - 3;
    QColor ring = CardStyle::kHighlightBlue;
    ring.setAlpha(110);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(QPen(ring, 1.5, Qt::DashLine));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(cell.adjusted(m, m, -m, -m), CardStyle::kCornerRadius + 2, CardStyle::kCornerRadius + 2);
    p->restore();
}

// The order of the steps is the stacking order. The helpers may change pen, brush and font, so
// each step sets what it needs itself, and the outer save() and restore() shield the caller's
// painter.
void HistoryCardDelegate::paintCard(QPainter *p, const QRectF &cell, const ClipboardItem &record, bool withPinButton,
    CardPart hovered, CardPart pressed) const
{
    const CardStyle style = CardStyle::forAppearance(m_state.darkMode.read());
    const DetectedContent kind = contentKind(record);
    CardContent c = describeCard(record, kind, isSelected(record), false);
    c.time = timeLabel(record.createdAt());
    const CardGeometry g = cardGeometry(cell, c, cardActions(record, kind));
    // A cell too small for a frame draws nothing. The return comes before save(), so the painter's
    // state stack stays balanced.
    if (g.frame.width() <= 0 || g.frame.height() <= 0)
        return;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    paintShadow(p, g.frame, style);
    QPainterPath frame;
    frame.addRoundedRect(g.frame, CardStyle::kCornerRadius, CardStyle::kCornerRadius);
    p->fillPath(frame, style.background);

    if (c.image) {
        paintImage(p, g.body, record.text(), style);
    } else {
        if (c.topRow == CardTopRow::favicon)
            paintFaviconRow(p, g.topRow, c.host, style);
        else if (c.topRow == CardTopRow::swatch)
            paintSwatchRow(p, g.topRow, c.swatchArgb, style);
        paintBody(p, g.body, c, style);
    }
    if (!c.tags.isEmpty())
        paintChips(p, g, c.tags);

    // Divider and footer.
    const qreal innerLeft = g.frame.left() + kCardPaddingLeft;
    const qreal innerWidth = g.frame.width() - kCardPaddingLeft - kCardPaddingRight;
    // One pixel high and centred on dividerY, hence the half pixel.
    p->fillRect(QRectF(innerLeft, g.dividerY - 0.5, innerWidth, 1), style.border);
    const QFont small = pixelFont(kSmallTextPx);
    p->setFont(small);
    p->setPen(style.muted);
    const QFontMetricsF fm(small);
    // A record that cannot be saved says so where its time would be (there
    // is no room for both beside a full action row; it was captured just now).
    if (!g.sourceIcon.isEmpty())
        programIcon(c.source).paint(p, g.sourceIcon.toRect());
    if (m_state.historyStore().isNotSaved(record))
        paintNotSavedMark(p, g.time, false);
    else
        p->drawText(g.time, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(c.time, Qt::ElideRight, g.time.width()));
    if (withPinButton)
        paintActionRow(p, g, record, kind, hovered, pressed, style);

    // The border over everything, inside the frame's edge.
    const qreal borderWidth = c.selected ? CardStyle::kSelectedBorderWidth : CardStyle::kBorderWidth;
    QPen pen(c.selected ? CardStyle::kHighlightBlue : style.border, borderWidth);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the width: a border 2 wide is inset
    // by 1 and covers the outermost 2 pixels of the frame. The radius shrinks by the same half to
    // keep the outer corner on the frame's.
    const qreal half = borderWidth / 2;
    p->drawRoundedRect(
        g.frame.adjusted(half, half, -half, -half), CardStyle::kCornerRadius - half, CardStyle::kCornerRadius - half);

    if (withPinButton)
        paintPinButton(p, g.pinButton, c.pinned, hovered == CardPart::pinButton, pressed == CardPart::pinButton, style);
    p->restore();
}

// Blurring is costly, so a finished shadow is kept per frame size in whole pixels and shadow
// colour; cards of one size share it.
void HistoryCardDelegate::paintShadow(QPainter *p, const QRectF &frame, const CardStyle &style) const
{
    const QSize size = frame.size().toSize();
    const QString key = QStringLiteral("%1x%2|%3").arg(size.width()).arg(size.height()).arg(style.shadow.rgba());
    QImage *shadow = m_shadows.object(key);
    if (!shadow) {
        const int e = kShadowExtent;
        // The margin on each side gives the blur room to spread: three passes of radius 2 reach 6
        // pixels, well within the extent of 12.
        auto *image = new QImage(size.width() + 2 * e, size.height() + 2 * e, QImage::Format_ARGB32_Premultiplied);
        image->fill(Qt::transparent);
        {
            QPainter sp(image);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setPen(Qt::NoPen);
            sp.setBrush(QColor(0, 0, 0, style.shadow.alpha()));
            sp.drawRoundedRect(
                QRectF(e, e, size.width(), size.height()), CardStyle::kCornerRadius, CardStyle::kCornerRadius);
        }
        // The painter's block has ended by now, so nothing is still drawing on the image whose
        // bytes are changed here.
        blurAlpha(*image, 2);
        // The cache owns the image from here on. At cost 1 of 16 the new entry is not the one
        // evicted, so the pointer stays usable for this paint.
        m_shadows.insert(key, image);
        shadow = image;
    }
    // Only the bands around the frame: the frame covers the rest.
    const int e = kShadowExtent;
    const int r = int(CardStyle::kCornerRadius);
    const int oy = CardStyle::kShadowOffsetY;
    const QPointF origin = frame.topLeft() + QPointF(-e, -e + oy);
    const int w = shadow->width(), h = shadow->height();
    // The bands are in image coordinates, and the image is drawn at frame top - 12 + oy. The top
    // band, 12 - oy + r high, thus ends r below the frame's top. For a frame 200 high the image is
    // 224 high, the bottom band starts at 212 - r - oy and lands 200 - r below the frame's top.
    // The offset cancels out in both, so the bands reach under the rounded corners, whose cut-outs
    // show the shadow.
    const int topBand = e - oy + r;
    const int bottomStart = h - e - r - oy;
    const QRect bands[] = {
        QRect(0, 0, w, topBand),
        QRect(0, bottomStart, w, h - bottomStart),
        QRect(0, topBand, e, bottomStart - topBand),
        QRect(w - e, topBand, e, bottomStart - topBand),
    };
    for (const QRect &band : bands)
        if (band.width() > 0 && band.height() > 0)
            p->drawImage(origin + QPointF(band.topLeft()), *shadow, band);
}

void HistoryCardDelegate::paintImage(QPainter *p, const QRectF &box, const QString &path, const CardStyle &style) const
{
    if (box.width() < 1 || box.height() < 1)
        return;
    // The image is requested in device pixels to stay sharp: a box of 300 x 150 at a ratio of 2
    // asks for 600 x 300. Setting the ratio on the result makes it draw at 300 x 150 again.
    const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
    ImageRequest request;
    request.path = path;
    request.decodeWidth = kCardImageDecodeWidth;
    request.box = (box.size() * dpr).toSize();
    request.fit = ImageFit::coverTop;
    request.cornerRadius = kImageCornerRadius * dpr;
    QImage image;
    const DecodedImageCache::Status status = m_images.image(request, &image);
    if (status == DecodedImageCache::Status::ready) {
        // Remembered only once an image was really drawn, so that a later resize knows which size
        // to look for in the cache.
        m_lastImageBox.insert(path, request.box);
        image.setDevicePixelRatio(dpr);
        p->drawImage(box.topLeft(), image);
        return;
    }
    QPainterPath rounded;
    rounded.addRoundedRect(box, kImageCornerRadius, kImageCornerRadius);
    if (status == DecodedImageCache::Status::pending) {
        // While a new size decodes, the size drawn last stands in, stretched.
        ImageRequest previous = request;
        // A path not drawn before yields an invalid size, which the test below rejects, and the
        // placeholder is drawn.
        previous.box = m_lastImageBox.value(path);
        QImage stale;
        if (previous.box.isValid() && previous.box != request.box && m_images.peek(previous, &stale)) {
            p->drawImage(box, stale);
            return;
        }
        p->fillPath(rounded, style.placeholder);
        return;
    }
    // Missing or undecodable file: a neutral placeholder.
    p->fillPath(rounded, style.placeholder);
    drawSymbol(*p, box, QStringLiteral("photo"), 28, style.muted);
}

void HistoryCardDelegate::paintFaviconRow(
    QPainter *p, const QRectF &row, const QString &host, const CardStyle &style) const
{
    const QRectF iconBox(row.left(), row.top(), kTopRowHeight, kTopRowHeight);
    QImage icon;
    // The flag is tested first: with favicons switched off, icon() is not called and so no request
    // goes out. With it on, the first paint of a host starts the fetch, and the globe stands in
    // until the icon arrives or for good if it fails.
    const bool fetched = m_state.urlFaviconsFlag.read() && m_favicons.icon(host, &icon) == FaviconCache::Status::ready;
    if (fetched) {
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        p->drawImage(iconBox, icon);
        p->restore();
    } else {
        drawSymbol(*p, iconBox, QStringLiteral("globe"), int(kTopRowHeight), style.muted);
    }
    const QFont small = pixelFont(kSmallTextPx);
    const QFontMetricsF fm(small);
    const qreal textLeft = iconBox.right() + kTopRowIconTextGap;
    const QRectF textBox(textLeft, row.top() - 2, row.right() - textLeft, row.height() + 4);
    p->setFont(small);
    p->setPen(style.muted);
    p->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(host, Qt::ElideRight, textBox.width()));
}

void HistoryCardDelegate::paintSwatchRow(QPainter *p, const QRectF &row, quint32 argb, const CardStyle &style) const
{
    // With the row at whole pixels, the half-pixel inset puts the one-pixel outline on pixel
    // centres, so it covers whole pixels and stays crisp. The size is one less to keep the outline
    // inside the row's square.
    const QRectF swatch(row.left() + 0.5, row.top() + 0.5, kTopRowHeight - 1, kTopRowHeight - 1);
    p->setPen(QPen(style.border, 1));
    p->setBrush(QColor::fromRgba(argb));
    p->drawRoundedRect(swatch, 4, 4);
    const QFont small = pixelFont(kSmallTextPx);
    const qreal textLeft = row.left() + kTopRowHeight + kTopRowIconTextGap;
    p->setFont(small);
    p->setPen(style.muted);
    p->drawText(QRectF(textLeft, row.top() - 2, row.right() - textLeft, row.height() + 4),
        Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("color"));
}

// Lays out the part of a text that can show in a box, or returns the cached layout. The reference
// belongs to the cache and holds only until a later insertion evicts it, so use it at once and do
// not store it.
const HistoryCardDelegate::BodyText &HistoryCardDelegate::bodyText(
    const QString &text, bool code, const QSizeF &box) const
{
    const qreal lineHeight = cardBodyLineHeight(code);
    const int maxLines = cardBodyMaxLines(box.height(), lineHeight);
    // The text is cut before layout, so a very long entry costs no more than the card can show.
    const QString shown = cardVisibleText(text, maxLines, cardBodyMaxChars(box.width(), maxLines));
    // The box goes in as whole pixels, so size changes below one pixel reuse the layout. Text
    // comes last, after the separators, so its own content cannot blur the fields before it.
    const QString key = QStringLiteral("%1|%2|%3|").arg(int(box.width())).arg(int(box.height())).arg(code) + shown;
    if (BodyText *hit = m_bodies.object(key))
        return *hit;

    auto *body = new BodyText;
    body->layout.setText(shown);
    body->layout.setFont(cardBodyFont(code));
    QTextOption option;
    // Breaks at words where possible and inside them otherwise, so a long address without spaces
    // still stays within the card's width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    body->layout.setTextOption(option);
    body->layout.setCacheEnabled(true);
    body->layout.beginLayout();
    int lines = 0;
    qreal lastBottom = 0;
    int lastEnd = 0;
    while (true) {
        const qreal top = lines * lineHeight;
        // A line is laid out as long as its top lies inside the box, so the last one may stick
        // out. With a box 100 high and lines of 18, the tops run 0, 18, ... 90: six lines, the
        // last ending at 108.
        if (top >= box.height())
            break;
        QTextLine line = body->layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // The extra height of a line goes half above, half below the glyphs.
        line.setPosition(QPointF(0, top + (lineHeight - line.height()) / 2));
        lastBottom = top + lineHeight;
        lastEnd = line.textStart() + line.textLength();
        ++lines;
    }
    body->layout.endLayout();
    // Three ways to overflow: the last line sticks out (108 > 100.5 in the case above; half a
    // pixel is tolerated), lines ran out before the shown text did, or the text was already cut
    // before layout.
    body->overflows = lastBottom > box.height() + 0.5 || lastEnd < shown.size() || shown.size() < text.size();
    m_bodies.insert(key, body);
    return *body;
}

void HistoryCardDelegate::paintBody(QPainter *p, const QRectF &box, const CardContent &c, const CardStyle &style) const
{
    if (box.width() < 1 || box.height() < 1 || c.body.isEmpty())
        return;
    const BodyText &body = bodyText(c.body, c.code, box.size());
    p->save();
    // The last line may reach below the box; the clip keeps it off the divider and footer.
    p->setClipRect(box);
    const HistorySearch &search = m_state.historySearch().read();
    // Match backgrounds go under the glyphs, so they are painted before the text. The ranges are
    // searched in the layout's own text, because positions in the full text need not fit the
    // shortened one.
    if (search.matches > 0)
        paintTextRanges(p, body.layout, box.topLeft(), searchMatchRanges(body.layout.text(), search.textQuery),
            searchMatchFill(accentColorValue(m_state.accentColor.read()), style.dark));
    p->setPen(style.text);
    body.layout.draw(p, box.topLeft());
    if (body.overflows) {
        // Fade out over the last line.
        paintFadeOut(p, box, qMin(box.height(), cardBodyLineHeight(c.code) * 1.2), style.background);
    }
    p->restore();
}

void HistoryCardDelegate::paintChips(QPainter *p, const CardGeometry &g, const QStringList &tags) const
{
    const QFont font = pixelFont(kChipFontPx);
    const QFontMetricsF fm(font);
    QColor fill = CardStyle::kHighlightBlue;
    fill.setAlpha(46);
    p->setFont(font);
    // Both counts are checked, as chips and tags come from separate lists matched by position.
    for (int i = 0; i < g.chips.size() && i < tags.size(); ++i) {
        const QRectF &chip = g.chips[i];
        // Skips this chip alone and goes on, since the following ones may still lie inside the
        // card.
        if (chip.bottom() < g.frame.top() + kCardPaddingTop)
            continue; // more chips than the card can hold
        QPainterPath pill;
        const qreal radius = chip.height() / 2;
        pill.addRoundedRect(chip, radius, radius);
        p->fillPath(pill, fill);
        p->setPen(CardStyle::kHighlightBlue);
        const QRectF text = chip.adjusted(kChipPaddingH, 0, -kChipPaddingH, 0);
        p->drawText(text, Qt::AlignCenter, fm.elidedText(tags[i], Qt::ElideRight, text.width()));
    }
}

void HistoryCardDelegate::paintActionRow(QPainter *p, const CardGeometry &g, const ClipboardItem &record,
    const DetectedContent &kind, CardPart hovered, CardPart pressed, const CardStyle &style) const
{
    // Built from the same record and kind as the geometry's action list, so entry i here belongs
    // to rectangle i there.
    const CardActionRow row = cardActions(record, kind);
    for (int i = 0; i < row.size() && i < g.actions.size(); ++i) {
        const QRectF &button = g.actions[i].second;
        // Half a pixel of tolerance keeps rounding from dropping a button that just fits.
        if (button.left() < g.actionRow.left() - 0.5)
            continue; // a card too narrow for the whole row
        const CardPart part = row[i]->part;
        paintButtonFeedback(p, button, hovered == part, pressed == part, style.dark);
        drawSymbol(*p, button, row[i]->icon, row[i]->iconSize, CardStyle::kActionIconColor);
    }
}

void HistoryCardDelegate::paintPinButton(
    QPainter *p, const QRectF &button, bool pinned, bool hovered, bool pressed, const CardStyle &style) const
{
    paintButtonFeedback(p, button, hovered, pressed, style.dark);
    paintPinSymbol(p, button, pinned, style.muted);
}

// Answers tooltip requests over a record; other help events, and places without a record, go to
// the base class. A part's own tip wins, and the source's name shows only over the program icon
// and time when the part has none.
bool HistoryCardDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const std::optional<ClipboardItem> found
        = event->type() == QEvent::ToolTip ? HistoryListModel::recordOf(index) : std::nullopt;
    if (!found)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const ClipboardItem &record = *found;
    const CardGeometry g = geometry(QRectF(option.rect), record);
    const CardPart part = g.hitTest(event->pos());
    QString tip = cardPartTooltip(part, contentKind(record), record.pinned());
    QRectF sourceArea = g.sourceIcon.united(g.time);
    if (tip.isEmpty() && !record.source().isEmpty() && sourceArea.contains(event->pos()))
        tip = QStringLiteral("Copied from %1").arg(record.source());
    else
        sourceArea = QRectF();
    if (!tip.isEmpty()) {
        // Qt hides a tip when the pointer leaves the rectangle given with it, so the rectangle has
        // to be that of the part which supplied the text.
        QRectF area = part == CardPart::pinButton ? g.pinButton : sourceArea;
        for (const auto &[p, rect] : g.actions)
            if (p == part)
                area = rect;
        QToolTip::showText(event->globalPos(), tip, view->viewport(), area.toAlignedRect());
        return true;
    }
    // Nothing to tell here: a tip still showing from a neighbouring part goes.
    QToolTip::hideText();
    event->ignore();
    return true;
}

} // namespace tavelo
