#pragma once

#include <QWidget>

namespace tavelo {

class AppState;
class ClipboardCapture;

// The invisible capture component: it draws nothing and takes no room. The
// window places one; building it starts capture (ClipboardCapture), and
// removing it stops capture.
class CaptureWidget : public QWidget {
    Q_OBJECT
public:
    explicit CaptureWidget(AppState &state, QWidget *parent = nullptr);

    ClipboardCapture &captureState() { return *m_state; }

private:
    ClipboardCapture *m_state; // a child: stops capture when it goes
};

} // namespace tavelo
