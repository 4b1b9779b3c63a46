/*
 * Renders the symbol into the button's icon with the colour already applied. Since a finished
 * pixmap can't follow the palette, each setter and each palette change goes through redraw().
 */
#include "ui/common/symbol_button.h"

#include <QEvent>

#include "ui/common/icons.h"

namespace tavelo {

SymbolButton::SymbolButton(const QString &symbol, int iconSize, QWidget *parent)
    : QToolButton(parent)
    , m_symbol(symbol)
    , m_iconSize(iconSize)
    , m_colorFor([](const QPalette &palette) { return palette.color(QPalette::PlaceholderText); })
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(iconSize, iconSize));
    // Needs m_colorFor, which the initialiser list has already set to the placeholder colour.
    redraw();
}

void SymbolButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    redraw();
}

void SymbolButton::setColorFor(ColorFor colorFor)
{
    // The function must be callable, because redraw() invokes it straight away.
    m_colorFor = std::move(colorFor);
    redraw();
}

void SymbolButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        redraw();
}

void SymbolButton::redraw()
{
    setIcon(QIcon(symbolIcon(m_symbol, m_iconSize, iconColor(), devicePixelRatioF())));
}

} // namespace tavelo
