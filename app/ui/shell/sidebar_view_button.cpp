/*
 * Paints one sidebar entry by hand and handles its keyboard and hover behaviour. The setters store
 * what the sidebar tells them and ask for a repaint; paintEvent then derives everything from those
 * fields plus focus, hover and press state. A click is reported through the usual QAbstractButton
 * signal, and Return is turned into the same signal, so the owner needs a single handler. The
 * arrow keys only move the focus and choose nothing.
 */
#include "ui/shell/sidebar_view_button.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/common/icons.h"

namespace tavelo {

// A count of 0 is present and gives "Images · 0"; only a missing count gives the bare label.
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
    // Tab reaches the views (a click never takes the keyboard from the
    // search field); the arrows move between them, Return and Space choose.
    setFocusPolicy(Qt::TabFocus);
    // Set explicitly because the collapsed form has an empty text, which would leave assistive
    // tools without a name for the button.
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
    // The sidebar calls this for all its buttons whenever the place changes; only those whose mark
    // really changes are repainted.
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
    // Only the expanded painting uses the indent. The size hint stays the same, so the label loses
    // the room.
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

void SidebarViewButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        click();
        return;
    }
    // Left and Right count only in the collapsed form. Other keys, Space among them, go to the
    // base class.
    const bool back = key == Qt::Key_Up || (m_collapsed && key == Qt::Key_Left);
    const bool forward = key == Qt::Key_Down || (m_collapsed && key == Qt::Key_Right);
    if (!back && !forward) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The shown views of this sidebar, top to bottom.
    QWidget *sidebar = parentWidget();
    // The class is matched by its full name as text, so renaming Sidebar or its namespace means
    // changing this string too. If no such ancestor is found, the search covers the whole window.
    while (sidebar && !sidebar->inherits("tavelo::Sidebar"))
        sidebar = sidebar->parentWidget();
    QList<SidebarViewButton *> views;
    for (SidebarViewButton *view : (sidebar ? sidebar : window())->findChildren<SidebarViewButton *>())
        if (view->isVisible())
            views.append(view);
    // Buttons may have different parents, so their heights are compared in window coordinates.
    std::sort(views.begin(), views.end(), [this](SidebarViewButton *a, SidebarViewButton *b) {
        return a->mapTo(window(), QPoint()).y() < b->mapTo(window(), QPoint()).y();
    });
    const qsizetype at = views.indexOf(this);
    const qsizetype next = at + (forward ? 1 : -1);
    // There is no wrapping: with eight views, Down on the last gives next = 8 and the focus stays.
    // The key is still consumed, so it does not reach a surrounding scroll area.
    if (at >= 0 && next >= 0 && next < views.size())
        views[next]->setFocus(Qt::TabFocusReason);
}

void SidebarViewButton::focusInEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusInEvent(event);
}

void SidebarViewButton::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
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
        // Being current wins over hover and press: the accent tint replaces the faint
        // text-coloured one, and the two are never laid over each other.
        QColor fill = m_current ? accent : pal.color(QPalette::WindowText);
        fill.setAlpha(m_current ? kCurrentAlpha : 16);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        p.fillPath(shape, fill);
    }

    if (hasFocus()) {
        // The focus ring: the accent colour, two pixels, inside the row.
        p.setPen(QPen(accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

    QColor iconColor = m_current ? accent : pal.color(QPalette::WindowText);
    if (!m_current)
        iconColor.setAlpha(190);
    constexpr int kIconSize = 17;
    if (m_collapsed) {
        drawSymbol(p, box, m_icon, kIconSize + 1, iconColor);
        // The square has no room for label or count; the tooltip carries both.
        return;
    }
    const QRectF iconBox(8 + m_indent, 0, kIconSize + 4, height());
    drawSymbol(p, iconBox, m_icon, kIconSize, iconColor);

    QFont labelFont = font();
    labelFont.setPixelSize(13);
    p.setFont(labelFont);
    // Without an indent the icon box spans 8 to 29, so the text starts at 37 and ends 8 pixels
    // before the right edge. An indent of 18 moves the start to 55.
    QRectF textBox(iconBox.right() + 8, 0, width() - iconBox.right() - 16, height());
    if (m_count) {
        // The count, right-aligned in the secondary colour.
        const QString count = QString::number(*m_count);
        const qreal countWidth = p.fontMetrics().horizontalAdvance(count) + 2;
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(
            QRectF(width() - 10 - countWidth, 0, countWidth, height()), Qt::AlignRight | Qt::AlignVCenter, count);
        // The label ends 6 pixels before the count, so a long one is elided instead of running
        // under the number. In a row 160 wide with a count 16 wide, the count starts at 134 and
        // the label ends at 128.
        textBox.setRight(width() - 10 - countWidth - 6);
    }
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
        p.fontMetrics().elidedText(m_label, Qt::ElideRight, int(textBox.width())));
}

} // namespace tavelo
