/*
 * Builds a zero-sized widget that lets mouse events through, and starts its capture state last,
 * once the widget is set up.
 */
#include "initalize_clipboard_widget.h"

#include "clipboard_capture.h"

namespace tavelo {

InitalizeClipboardWidget::InitalizeClipboardWidget(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(new ClipBoardSecondState(state, this))
{
    setObjectName(QStringLiteral("initalizeClipboardWidget"));
    setFixedSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_state->initState();
}

} // namespace tavelo
