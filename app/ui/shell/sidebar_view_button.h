#pragma once

#include <QAbstractButton>

#include <optional>

namespace tavelo {

// One view of the sidebar, painted: in the expanded form a row with the
// view's icon, its label and (for the history views) its count in grey; in
// the collapsed form a square icon button. The current view shows its icon in
// the accent colour on the accent colour at alpha 31.
class SidebarViewButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kSquareSide = 36;
    static constexpr int kCurrentAlpha = 31;

    SidebarViewButton(int index, const QString &label, const QString &icon, bool collapsed, QWidget *parent = nullptr);

    int index() const { return m_index; }
    const QString &label() const { return m_label; }
    void setLabel(const QString &label);
    // Moves the icon and label right, for an entry under another one.
    void setIndent(int indent);
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    // The count of a history view: the badge when expanded, the tooltip when collapsed.
    void setCount(int count);
    // The badge's text (the count in decimal), empty for views without a count.
    QString badgeText() const { return m_count ? QString::number(*m_count) : QString(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_index;
    QString m_label;
    QString m_icon;
    bool m_collapsed;
    int m_indent = 0;
    bool m_current = false;
    bool m_hovered = false;
    std::optional<int> m_count;
};

// The tooltip of a view in the collapsed form: "Label · N" with a count, the
// bare label without.
QString collapsedViewToolTip(const QString &label, std::optional<int> count);

} // namespace tavelo
