#pragma once

#include <QToolButton>

#include <functional>

namespace tavelo {

// A flat tool button that shows one of the symbol icons (icons.h) in a
// colour taken from the palette, drawn again when the palette changes (the
// theme or the accent colour).
class SymbolButton : public QToolButton {
    Q_OBJECT
public:
    using ColorFor = std::function<QColor(const QPalette &)>;

    // Grey (the palette's placeholder colour) unless told otherwise.
    SymbolButton(const QString &symbol, int iconSize, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColorFor(ColorFor colorFor);
    QColor iconColor() const { return m_colorFor(palette()); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QString m_symbol;
    int m_iconSize;
    ColorFor m_colorFor;
};

} // namespace tavelo
