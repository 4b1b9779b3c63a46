#pragma once

#include <QCache>
#include <QHash>
#include <QRectF>
#include <QSet>
#include <QStyledItemDelegate>

#include "models/clipboard_item.h"

namespace tavelo {

class AppState;
class DecodedImageCache;

// The parts of an expandable entry a press can hit.
enum class ExpandablePart { none, body, header, copyButton, pinButton, deleteButton };

// The button row on top of an expandable entry: copy, pin, delete, and the
// expand arrow at the right for texts that have more to show. The buttons
// are the grid card's, with its symbols at its sizes, all on the row's
// middle line; the first symbol starts where the text below starts, the
// arrow ends where it ends.
struct ClipboardItemExpandableHeader {
    QRectF frame;
    QRectF copyButton;
    QRectF pinButton;
    QRectF deleteButton;
    QRectF arrow; // empty when the text has no arrow

    static constexpr qreal kHeight = 30;
    static constexpr qreal kButtonGap = 2;
    static constexpr int kArrowSize = 14;

    static ClipboardItemExpandableHeader place(const QRectF &top, bool withArrow);
};

// The colours of an expandable entry, from the palette of the view it is
// drawn in: the list follows the theme as the rest of the window does.
struct ExpandableEntryColors {
    QColor background; // the entry below its header
    QColor header; // the header's band
    QColor border; // the frame and the divider under the header
    QColor text;
    QColor muted; // the time, the expand arrow

    static ExpandableEntryColors from(const QPalette &palette);
};

// Whether a text gets the expand arrow: it has a line feed or at least 64 code units.
bool hasExpandArrow(const QString &text);
bool hasExpandArrow(const ClipboardItem &record); // without decoding a long text

// One entry of the expandable list: its header, then a text (two lines while
// collapsed, all of it when expanded) and its capture time, or its time and
// image. Its width is a fifth of the window's; its colours are the palette's.
class HistoryListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr qreal kWidthFactor = 0.2;
    static constexpr qreal kMargin = 8;
    static constexpr qreal kPadding = 8;
    static constexpr qreal kImageBoxWidth = 200;
    static constexpr qreal kImageBoxHeight = 150;
    static constexpr int kImageDecodeWidth = 400;
    static constexpr int kCollapsedLines = 2;

    HistoryListDelegate(AppState &state, DecodedImageCache &images, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    void setItemWidth(int width);
    int itemWidth() const { return m_itemWidth; }
    QSize sizeFor(const ClipboardItem &record) const;
    ExpandablePart hitTest(const QRectF &cell, const ClipboardItem &record, const QPointF &pos) const;

    // An expanded text shows at most its first kExpandedLength code units,
    // then an ellipsis: far more than anyone reads in a list, and laid out
    // in a moment whatever the text's length.
    static constexpr qsizetype kExpandedLength = 20000;

    bool isExpanded(const QString &text) const { return m_expanded.contains(RecordKey(text)); }
    bool isExpanded(const ClipboardItem &record) const
    {
        return !m_expanded.isEmpty() && m_expanded.contains(record.key());
    }
    bool hasExpanded() const { return !m_expanded.isEmpty(); }
    // The button held down (drawn pressed until released).
    void setPressed(int row, ExpandablePart part);
    void toggleExpanded(const RecordKey &key);
    // Expanded entries no longer shown forget their state.
    void keepOnly(const QSet<RecordKey> &shown);

    // The text an expanded entry lays out: the start of the record's text,
    // line breaks as line separators.
    static QString expandedText(const ClipboardItem &record);

private:
    QRectF cardBox(const QRectF &cell) const;
    qreal expandedTextHeight(const ClipboardItem &record) const;

    AppState &m_state;
    DecodedImageCache &m_images;
    int m_itemWidth = 160;
    int m_pressedRow = -1;
    ExpandablePart m_pressedPart = ExpandablePart::none;
    QSet<RecordKey> m_expanded;
    mutable QHash<RecordKey, qreal> m_expandedHeights;
};

} // namespace tavelo
