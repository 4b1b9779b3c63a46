/*
 * Ties the clipboard capture to a widget's lifetime: building it restarts capture and notes the
 * start number, and destroying it disposes of capture only while that number is still current.
 */
#include "ui/shell/capture_widget.h"

#include "capture/app_state.h"
#include "capture/clipboard_capture.h"

namespace tavelo {

CaptureWidget::CaptureWidget(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_capture(state.capture())
{
    setObjectName(QStringLiteral("initalizeClipboardWidget"));
    setFixedSize(0, 0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_capture.restart();
    m_start = m_capture.starts();
}

CaptureWidget::~CaptureWidget()
{
    // If a newer component has made start 5, the old one holding 4 leaves capture running.
    if (m_capture.starts() == m_start)
        m_capture.dispose();
}

} // namespace tavelo
