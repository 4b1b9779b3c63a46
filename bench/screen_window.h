#pragma once

// A screen of the window (the history page, the home screen) on a run's
// state, shown in a plain top-level widget as the home screen hosts it: for
// the benchmarks that paint or drive a screen.

#include <QCoreApplication>
#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "capture/app_state.h"
#include "ui/common/screen_context.h"
#include "ui/common/window_manager.h"

namespace tavelo::bench {

class ScreenWindow {
public:
    template <typename Screen> Screen *show(AppState &state, QSize size = QSize(1280, 800))
    {
        m_window = std::make_unique<QWidget>();
        m_manager = std::make_unique<WindowManager>(m_window.get());
        auto *layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new Screen(ScreenContext { state, *m_manager });
        layout->addWidget(screen);
        m_window->resize(size);
        m_window->show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return screen;
    }

    // Closes the window; its owner does so before the state it shows goes.
    void close()
    {
        m_window.reset();
        m_manager.reset();
    }

private:
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<WindowManager> m_manager;
};

} // namespace tavelo::bench
