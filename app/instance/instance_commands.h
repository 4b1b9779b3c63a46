#pragma once

#include <QByteArray>
#include <QObject>

#include <QCoroTask>

namespace tavelo {

class AppState;
struct InstanceRequest;

// The main window as commands from the command line move it.
class InstanceWindow {
public:
    virtual ~InstanceWindow() = default;
    // Shown, not minimised and in front (active).
    virtual bool isInFront() const = 0;
    // Shows the window next to the pointer and gives it the focus.
    virtual void showNextToPointer() = 0;
    virtual void hide() = 0;
    // Brings the window forward where it is (a second start of the program).
    virtual void bringToFront() = 0;
};

// A run without a window (start-up stopped early, tests): window commands do
// nothing.
class NoInstanceWindow : public InstanceWindow {
public:
    bool isInFront() const override { return false; }
    void showNextToPointer() override { }
    void hide() override { }
    void bringToFront() override { }
};

// Carries out the commands that reach the running program over the instance
// socket (instance_protocol.h) on the run's state: the same operations a
// click in the window or the tray menu makes.
class InstanceCommands : public QObject {
    Q_OBJECT
public:
    InstanceCommands(AppState &state, InstanceWindow &window, QObject *parent = nullptr);

    // The whole reply (entry lines, then the status line) to one request line.
    QCoro::Task<QByteArray> answer(QByteArray requestLine);

private:
    QCoro::Task<QByteArray> carryOut(InstanceRequest request);
    // Empty once the history has loaded; else the failure reply that says why.
    QCoro::Task<QByteArray> whyHistoryNotLoaded();

    AppState &m_state;
    InstanceWindow &m_window;
};

} // namespace tavelo
