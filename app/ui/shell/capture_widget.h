#pragma once

#include <QWidget>

namespace tavelo {

class AppState;
class ClipboardCapture;

// The invisible capture component: it draws nothing and takes no room. The
// window places one in each form of the sidebar; building it restarts the
// run's one capture (ClipboardCapture), so a clip under way when a form
// replaces the other is neither lost nor taken twice. Removing it stops
// capture only when nothing has started capture since it did (the run
// itself starts it after the window is built, so the window's capture lasts
// the run).
class CaptureWidget : public QWidget {
    Q_OBJECT
public:
    explicit CaptureWidget(AppState &state, QWidget *parent = nullptr);
    ~CaptureWidget() override;

    ClipboardCapture &captureState() { return m_capture; }

private:
    ClipboardCapture &m_capture;
    quint64 m_start = 0; // the capture's start that this component made
};

} // namespace tavelo
