#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

#include "ui/history/card_layout.h"
#include "ui/history/card_style.h"

class QTextLayout;

namespace tavelo {

class AppState;
class DecodedImageCache;
class FaviconCache;

// The history card of the grid, drawn for each cell in view: the entry's text
// (with the site or swatch row of its kind) or image, its tags, the capture
// time and the pin button, in a rounded frame in the card look of the
// current appearance. It keeps no state of its own beyond caches: what it
// draws comes from the record and the cells (theme, selection, flags).
class HistoryCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    HistoryCardDelegate(AppState &state, DecodedImageCache &images, FaviconCache &favicons, QObject *parent = nullptr);
    ~HistoryCardDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    void setCellSize(const QSize &size) { m_cellSize = size; }
    QSize cellSize() const { return m_cellSize; }

    // What the card of a record shows, and where, in a cell.
    // Kinds are detected once per record (from the text's start) and kept.
    DetectedContent contentKind(const ClipboardItem &record) const;
    // Whether the record is in the multi-selection (by its key).
    bool isSelected(const ClipboardItem &record) const;
    CardContent content(const ClipboardItem &record) const;
    CardGeometry geometry(const QRectF &cell, const ClipboardItem &record) const;

    // Draws one card; without the pin button and the action row for the drag
    // image. `hovered` and `pressed` light up a button of the card.
    void paintCard(QPainter *painter, const QRectF &cell, const ClipboardItem &record, bool withPinButton,
        CardPart hovered = CardPart::none, CardPart pressed = CardPart::none) const;

    // The pointer is over this row's part (hover highlight of its buttons).
    void setHovered(int row, CardPart part);
    // A press is held on this row's part (none: no press).
    void setPressed(int row, CardPart part);
    int hoveredRow() const { return m_hoverRow; }
    int pressedRow() const { return m_pressRow; }
    // Whether the current card shows its keyboard focus ring.
    void setShowFocus(bool show) { m_showFocus = show; }

    // The kinds are detected again (the detection flag changed).
    void clearKinds() { m_kinds.clear(); }

private:
    struct BodyText;
    const QString &timeLabel(const QString &createdAt) const;
    const BodyText &bodyText(const QString &text, bool code, const QSizeF &box) const;
    void paintShadow(QPainter *p, const QRectF &frame, const CardStyle &style) const;
    void paintImage(QPainter *p, const QRectF &box, const QString &path, const CardStyle &style) const;
    void paintFaviconRow(QPainter *p, const QRectF &row, const QString &host, const CardStyle &style) const;
    void paintSwatchRow(QPainter *p, const QRectF &row, quint32 argb, const CardStyle &style) const;
    void paintBody(QPainter *p, const QRectF &box, const CardContent &c, const CardStyle &style) const;
    void paintChips(QPainter *p, const CardGeometry &g, const QStringList &tags) const;
    void paintPinButton(
        QPainter *p, const QRectF &button, bool pinned, bool hovered, bool pressed, const CardStyle &style) const;
    void paintActionRow(QPainter *p, const CardGeometry &g, const ClipboardItem &record, const DetectedContent &kind,
        CardPart hovered, CardPart pressed, const CardStyle &style) const;
    void paintFocus(QPainter *p, const QRectF &cell) const;

    AppState &m_state;
    DecodedImageCache &m_images;
    FaviconCache &m_favicons;
    QSize m_cellSize { 310, 230 };
    int m_hoverRow = -1;
    CardPart m_hoverPart = CardPart::none;
    int m_pressRow = -1;
    CardPart m_pressPart = CardPart::none;
    bool m_showFocus = true;
    mutable QHash<RecordKey, DetectedContent> m_kinds; // by record, sharing its text
    mutable QHash<QString, QString> m_timeLabels; // by createdAt
    mutable QCache<QString, BodyText> m_bodies;
    mutable QCache<QString, QImage> m_shadows;
    mutable QHash<QString, QSize> m_lastImageBox; // path -> box of its image drawn last
};

} // namespace tavelo
