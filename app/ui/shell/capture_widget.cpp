#include "ui/shell/capture_widget.h"

#include "history/clipboard_capture.h"

namespace tavelo {

CaptureWidget::CaptureWidget(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(new ClipboardCapture(state, this))
{
    setObjectName(QStringLiteral("initalizeClipboardWidget"));
    setFixedSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_state->initState();
}

} // namespace tavelo
