#include "ui/shell/sidebar_view_button.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/common/icons.h"

namespace tavelo {

QString collapsedViewToolTip(const QString &label, std::optional<int> count)
{
    return count ? label + QStringLiteral(" \u00B7 ") + QString::number(*count) : label;
}

SidebarViewButton::SidebarViewButton(
    int index, const QString &label, const QString &icon, bool collapsed, QWidget *parent)
    : QAbstractButton(parent)
    , m_index(index)
    , m_label(label)
    , m_icon(icon)
    , m_collapsed(collapsed)
{
    setObjectName(QStringLiteral("sidebarView%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    setText(collapsed ? QString() : label);
    setToolTip(collapsed ? collapsedViewToolTip(label, std::nullopt) : QString());
    if (collapsed)
        setFixedSize(kSquareSide, kSquareSide);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarViewButton::setCurrent(bool current)
{
    if (current == m_current)
        return;
    m_current = current;
    update();
}

void SidebarViewButton::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    if (!m_collapsed)
        setText(label);
    update();
}

void SidebarViewButton::setIndent(int indent)
{
    m_indent = indent;
    update();
}

void SidebarViewButton::setCount(int count)
{
    m_count = count;
    if (m_collapsed)
        setToolTip(collapsedViewToolTip(m_label, m_count));
    update();
}

QSize SidebarViewButton::sizeHint() const
{
    return m_collapsed ? QSize(kSquareSide, kSquareSide) : QSize(160, kRowHeight);
}

void SidebarViewButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarViewButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarViewButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QColor accent = pal.color(QPalette::Highlight);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    if (m_current || m_hovered || isDown()) {
        QColor fill = m_current ? accent : pal.color(QPalette::WindowText);
        fill.setAlpha(m_current ? kCurrentAlpha : 16);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        p.fillPath(shape, fill);
    }

    QColor iconColor = m_current ? accent : pal.color(QPalette::WindowText);
    if (!m_current)
        iconColor.setAlpha(190);
    constexpr int kIconSize = 17;
    if (m_collapsed) {
        drawSymbol(p, box, m_icon, kIconSize + 1, iconColor);
        return;
    }
    const QRectF iconBox(8 + m_indent, 0, kIconSize + 4, height());
    drawSymbol(p, iconBox, m_icon, kIconSize, iconColor);

    QFont labelFont = font();
    labelFont.setPixelSize(13);
    p.setFont(labelFont);
    QRectF textBox(iconBox.right() + 8, 0, width() - iconBox.right() - 16, height());
    if (m_count) {
        // The count, right-aligned in the secondary colour.
        const QString count = QString::number(*m_count);
        const qreal countWidth = p.fontMetrics().horizontalAdvance(count) + 2;
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(
            QRectF(width() - 10 - countWidth, 0, countWidth, height()), Qt::AlignRight | Qt::AlignVCenter, count);
        textBox.setRight(width() - 10 - countWidth - 6);
    }
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
        p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(textBox.width())));
}

} // namespace tavelo
