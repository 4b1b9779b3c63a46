#pragma once

#include <QDialog>

namespace tavelo {

class WindowManager;

// The quit confirmation: minimise instead, quit, or cancel.
class ExitDialog : public QDialog {
    Q_OBJECT
public:
    ExitDialog(WindowManager &window, QWidget *parent);

private:
    void minimizeWindow();
    void quitApp();

    WindowManager &m_window;
};

// Shows the quit confirmation over the window of `context` and returns at
// once; the user's choice acts later. Returns the dialog (it deletes itself
// when closed).
ExitDialog *exitDialog(QWidget *context, WindowManager &window);

} // namespace tavelo
