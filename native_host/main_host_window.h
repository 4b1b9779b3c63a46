#pragma once

#include <QMainWindow>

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
    // Presses that no widget of App takes move the window, as a drag on an
    // empty part of the window background would.
    void mousePressEvent(QMouseEvent *event) override;

private:
    TranslucentContainer *m_container = nullptr;
};

} // namespace tavelo
