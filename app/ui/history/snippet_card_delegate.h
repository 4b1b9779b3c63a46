#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace tavelo {

// Paints a snippet card in its grid cell, in the card look of the history:
// the text as stored (wrapping, faded where it overflows), a divider, and a
// footer with the saving time and the "Copy" and "Delete" buttons.
class SnippetCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { none, card, copyButton, deleteButton };

    // `dark` tells the appearance at paint time; `cellSize` the grid's cell.
    SnippetCardDelegate(std::function<bool()> dark, std::function<QSize()> cellSize, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // What lies under `pos` in a card painted in `cell`.
    static Part partAt(const QRect &cell, const QPoint &pos);
    static QRectF partRect(const QRect &cell, Part part);

    static constexpr int kIconSize = 14;
    static constexpr int kButtonPadding = 4;

private:
    std::function<bool()> m_dark;
    std::function<QSize()> m_cellSize;
};

} // namespace tavelo
