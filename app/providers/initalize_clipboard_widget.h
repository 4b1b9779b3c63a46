#pragma once

#include <QWidget>

namespace tavelo {

class AppState;
class ClipBoardSecondState;

// The invisible capture component: it draws nothing and takes no room. The
// window places one; building it starts capture (ClipBoardSecondState), and
// removing it stops capture.
class InitalizeClipboardWidget : public QWidget {
    Q_OBJECT
public:
    explicit InitalizeClipboardWidget(AppState &state, QWidget *parent = nullptr);

    ClipBoardSecondState &captureState() { return *m_state; }

private:
    ClipBoardSecondState *m_state; // a child: stops capture when it goes
};

} // namespace tavelo
