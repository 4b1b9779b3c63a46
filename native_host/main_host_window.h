#pragma once

#include <QMainWindow>
#include <QPoint>

namespace tavelo {

class TranslucentContainer;
class ChannelRegistry;

// The application's one main window. Setting it up puts App's root view, over
// a translucent background, into the window and opens the host's channels.
class MainHostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainHostWindow(ChannelRegistry &channels, QWidget *parent = nullptr);

    TranslucentContainer *container() const { return m_container; }
    // App's root view, for App to fill.
    QWidget *rootView() const;

    // Shows the window (also when closed or minimised) and asks for the focus.
    void bringToFront();

protected:
    // A press that no widget of App takes, held while the pointer moves the
    // drag distance, moves the window, as a drag on an empty part of the
    // window background would. A click alone never moves it: the window
    // manager's move, once begun, would follow the pointer after the release.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Hands the move over to the window manager; false when it cannot move
    // the window. Tests see the call here.
    virtual bool startSystemMove();

private:
    TranslucentContainer *m_container = nullptr;
    bool m_movePending = false; // a left press on the background, not yet moved far
    QPoint m_pressPos; // where it began, in screen coordinates
};

} // namespace tavelo
