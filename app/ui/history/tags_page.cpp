/*
 * Shows the tag counts of the application state as a grid of custom-painted cards. TagsPage throws
 * its cards away and makes new ones whenever the counts change, and places them again after that
 * and after each resize of the viewport. A card does not talk to the page: opening it writes the
 * tag, the filter and the view index to the shared state. The cards watch that state themselves to
 * repaint their selection and colours.
 */
#include "ui/history/tags_page.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "capture/app_state.h"
#include "ui/common/icons.h"
#include "ui/history/card_style.h"

namespace tavelo {

namespace {

constexpr qreal kPaddingH = 14;
constexpr int kIconSize = 18;

} // namespace

TagCard::TagCard(AppState &state, TagCount tag, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_tag(std::move(tag))
{
    // The parameter has been moved from by now, so the body reads m_tag.
    setObjectName(QStringLiteral("tag_") + m_tag.tag);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(m_tag.tag);
    // Each card listens, because a new selection changes two of them: the one that gains the
    // accent border and the one that loses it.
    m_state.selectedTag.watch(this, [this](const std::optional<QString> &) { update(); });
    m_state.darkMode.watch(this, [this](bool) { update(); });
}

// Only exactly 1 takes the singular; 0 gives "0 items".
QString TagCard::countLabel(int count)
{
    return count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
}

void TagCard::paintEvent(QPaintEvent *)
{
    const CardStyle style = CardStyle::forAppearance(m_state.darkMode.read());
    // selectedTag is optional; when it holds nothing, the comparison is false for any tag, so no
    // separate check is needed.
    const bool selected = m_state.selectedTag.read() == m_tag.tag;
    const QColor primary = palette().color(QPalette::Highlight);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal m = CardStyle::kOuterMargin;
    // Painting is clipped to the widget, so the frame is drawn inset to leave room around it for
    // the shadow and the focus outline.
    const QRectF frame = QRectF(rect()).adjusted(m, m, -m, -m);
    // A soft shadow below, then the frame.
    QPainterPath shadow;
    shadow.addRoundedRect(
        frame.translated(0, CardStyle::kShadowOffsetY), CardStyle::kCornerRadius, CardStyle::kCornerRadius);
    p.fillPath(shadow, style.shadow);
    QPainterPath path;
    path.addRoundedRect(frame, CardStyle::kCornerRadius, CardStyle::kCornerRadius);
    p.fillPath(path, style.background);
    const qreal border = selected ? 2 : 1;
    p.setPen(QPen(selected ? primary : style.border, border));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves inwards by half the pen's width. The 2 pixel
    // border is inset by 1 and covers the outermost 2 pixels of the frame without spilling over.
    p.drawRoundedRect(frame.adjusted(border / 2, border / 2, -border / 2, -border / 2), CardStyle::kCornerRadius,
        CardStyle::kCornerRadius);
    if (hasFocus()) {
        p.setPen(QPen(primary, 1, Qt::DashLine));
        // Drawn 3 pixels outside the frame, so focus stays distinct from the accent border of a
        // selected card.
        p.drawRoundedRect(frame.adjusted(-3, -3, 3, 3), CardStyle::kCornerRadius + 2, CardStyle::kCornerRadius + 2);
    }

    // Icon and tag on one line, the count below; centred vertically.
    QFont title = font();
    title.setPixelSize(16);
    title.setBold(true);
    const QFont body = pixelFont(13);
    const QFontMetricsF tfm(title), bfm(body);
    const qreal lineHeight = qMax<qreal>(kIconSize, tfm.height());
    const qreal block = lineHeight + 6 + bfm.height();
    const qreal top = frame.top() + (frame.height() - block) / 2;
    const qreal left = frame.left() + kPaddingH;
    const qreal width = frame.width() - 2 * kPaddingH;
    drawSymbol(p, QRectF(left, top, kIconSize, lineHeight), QStringLiteral("tag"), kIconSize,
        selected ? primary : style.muted);
    // The icon and its gap take 18 + 8 = 26 pixels. The box starts that much further right and is
    // narrower by the same amount, so the right padding stays whole and a long tag is cut before
    // it.
    const QRectF tagBox(left + kIconSize + 8, top, width - kIconSize - 8, lineHeight);
    p.setFont(title);
    p.setPen(style.text);
    p.drawText(tagBox, Qt::AlignLeft | Qt::AlignVCenter, tfm.elidedText(m_tag.tag, Qt::ElideRight, tagBox.width()));
    p.setFont(body);
    p.setPen(style.muted);
    p.drawText(QRectF(left, top + lineHeight + 6, width, bfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        countLabel(m_tag.count));
}

// The history filter goes back to all, so an earlier filter does not narrow the tag's entries
// further. The view index is written last: whatever reacts to it already finds the tag and the
// filter in place. Opening the selected card again keeps the selection.
void TagCard::open()
{
    m_state.selectedTag.write(m_tag.tag);
    m_state.historyFilter.write(SortBy::all);
    m_state.viewIndex.write(0);
}

void TagCard::mouseReleaseEvent(QMouseEvent *event)
{
    // The release counts only with the pointer still over the card, so pressing and then dragging
    // off cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
}

void TagCard::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        open();
    else
        QWidget::keyPressEvent(event);
}

TagsPage::TagsPage(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("tagsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Tags"), this);
    title->setObjectName(QStringLiteral("tagsTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setContentsMargins(16, 12, 16, 4);
    layout->addWidget(title);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("tagsEmptyState"));
    auto *empty = new QVBoxLayout(m_empty);
    auto *icon = new QLabel(m_empty);
    auto *none = new QLabel(QStringLiteral("No tags yet"), m_empty);
    auto *hint = new QLabel(QStringLiteral("Add tags from any card's tag button to organize your clipboard."), m_empty);
    hint->setObjectName(QStringLiteral("tagsEmptyHint"));
    hint->setWordWrap(true);
    QFont caption = hint->font();
    caption.setPixelSize(12);
    hint->setFont(caption);
    // The muted colour of the appearance, now and after every change.
    auto mute = [this, icon, none, hint](bool dark) {
        const QColor muted = CardStyle::forAppearance(dark).muted;
        icon->setPixmap(symbolIcon(QStringLiteral("tag"), 36, muted, devicePixelRatioF()));
        for (QLabel *label : { icon, none, hint }) {
            label->setAlignment(Qt::AlignCenter);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, muted);
            label->setPalette(pal);
        }
    };
    mute(m_context.state.darkMode.read());
    m_context.state.darkMode.watch(m_empty, mute);
    empty->addStretch(1);
    empty->addWidget(icon);
    empty->addSpacing(10);
    empty->addWidget(none);
    empty->addSpacing(4);
    empty->addWidget(hint);
    empty->addStretch(1);
    layout->addWidget(m_empty, 1);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("tagsGrid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutCards() sets the size of the grid itself; a resizable scroll area would override it.
    m_scroll->setWidgetResizable(false);
    m_grid = new QWidget;
    // The grid is made without a parent because setWidget() takes ownership of it.
    m_scroll->setWidget(m_grid);
    styleSlimScrollBar(m_scroll->verticalScrollBar());
    layout->addWidget(m_scroll, 1);
    // The cells follow the width the scroll area gives them.
    m_scroll->viewport()->installEventFilter(this);

    rebuild(m_context.state.tagCounts().read());
    m_context.state.tagCounts().watch(this, [this](const TagCounts &counts) { rebuild(counts); });
}

bool TagsPage::showsEmptyState() const
{
    return !m_empty->isHidden();
}

// The old cards are deleted at once, and the list is cleared right after so that it holds no
// dangling pointers when layoutCards() walks it.
void TagsPage::rebuild(const TagCounts &counts)
{
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const TagCount &count : counts) {
        auto *card = new TagCard(m_context.state, count, m_grid);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        card->show();
        m_cards.append(card);
    }
    m_empty->setVisible(counts.isEmpty());
    m_scroll->setVisible(!counts.isEmpty());
    layoutCards();
}

// Uses the fewest columns that keep a cell within the maximum width. A viewport 1000 wide gives
// 1000 / 310 = 3.2, rounded up to 4 columns of 250, each cell 250 / 1.35 = 185 high. Seven cards
// then fill 2 rows and the grid is 370 high.
void TagsPage::layoutCards()
{
    // A viewport without width counts as 1 wide, which guarantees at least one column for the
    // divisions below.
    const int available = qMax(1, m_scroll->viewport()->width());
    const int columns = qMax(1, int(std::ceil(double(available) / kMaxCellWidth)));
    // Whole-number division can leave a few pixels unused at the right edge, fewer than there are
    // columns.
    const int cellWidth = available / columns;
    const int cellHeight = qMax(1, int(std::lround(cellWidth / kCellAspect)));
    // Cards fill row by row: with 4 columns, index 5 lands in column 1 of row 1, at 250, 185 in
    // the example above.
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry((i % columns) * cellWidth, (i / columns) * cellHeight, cellWidth, cellHeight);
    // Rounds up so that a part-filled last row counts; no cards give no rows and a grid of height
    // 0.
    const int rows = (int(m_cards.size()) + columns - 1) / columns;
    m_grid->resize(available, rows * cellHeight);
}

// The viewport is watched instead of the page because a scroll bar that appears changes the
// viewport's width while the page keeps its size. The event is passed on, not consumed, so the
// scroll area still handles it.
bool TagsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        layoutCards();
    return QWidget::eventFilter(watched, event);
}

} // namespace tavelo
