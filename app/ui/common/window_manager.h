#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

#include "ui/common/search_field_focus.h"

namespace tavelo {

// How the main window starts.
struct WindowOptions {
    QSize size { 800, 650 };
    // Small enough for the work area of a 1366 x 768 screen at 1x and of a
    // 1920 x 1080 screen at 2x (960 x 540) below a panel and a title bar;
    // large enough for the expanded sidebar beside a column of cards.
    QSize minimumSize { 520, 440 };
    bool centered = true;
};

// The main window as the screens control it: show, hide, focus, minimise,
// move, and the close guard. While prevent-close is set, every close of the
// window is refused and reported through closeRequested() instead.
class WindowManager : public QObject {
    Q_OBJECT
public:
    explicit WindowManager(QWidget *window, QObject *parent = nullptr);
    ~WindowManager() override;

    QWidget *window() const { return m_window; }
    // The keyboard focus of the window's search field, which outlives the
    // field itself (the sidebar's forms come and go).
    SearchFieldFocus &searchFocus() { return m_searchFocus; }

    // Applies the options, then calls `ready` once they are in force.
    void waitUntilReadyToShow(const WindowOptions &options, std::function<void()> ready);

    void show();
    void hide();
    void focus();
    void minimize();
    void restore();
    bool isMinimized() const;
    void toggleZoom();
    void toggleFullScreen();
    void setPosition(const QPoint &topLeft);
    // The pointer in screen coordinates, origin at the top left.
    static QPoint mousePosition();

    void setPreventClose(bool prevent) { m_preventClose = prevent; }
    bool isPreventClose() const { return m_preventClose; }
    void setClosable(bool closable) { m_closable = closable; }
    bool isClosable() const { return m_closable; }

    // Ends the application (not only the window). Tests replace the ending.
    void destroy();
    void setDestroyHandler(std::function<void()> handler) { m_destroy = std::move(handler); }

Q_SIGNALS:
    // The window was asked to close and refused because prevent-close is set.
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SearchFieldFocus m_searchFocus;
    QPointer<QWidget> m_window;
    bool m_preventClose = false;
    bool m_closable = true;
    bool m_quitting = false; // the application is ending: closes go through
    std::function<void()> m_destroy;
};

} // namespace tavelo
