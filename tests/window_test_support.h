#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "history/history_store.h"
#include "models/time_form.h"
#include "one_run.h"
#include "ui/common/window_manager.h"

namespace tavelo::testing {

// One run with a top-level window and its manager.
struct WindowFixture : ::testing::Test, OneRun {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    WindowManager windowManager { window.get() };
    int destroyed = 0;

    WindowFixture()
    {
        // Each record a second after the one before, so "newest first" is the order of adding.
        auto tick = std::make_shared<int>(0);
        setClockForTesting(
            [tick] { return std::chrono::system_clock::time_point(std::chrono::seconds(1700000000 + (*tick)++)); });
        windowManager.setDestroyHandler([this] { ++destroyed; });
        await(store().getData());
    }
    ~WindowFixture() override
    {
        // The screens go before the state and the window manager they use,
        // and so do those already taken out and waiting for deleteLater().
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.flushStores();
        setClockForTesting({});
    }

    HistoryStore &store() { return state.historyStore(); }

    // Adds texts oldest first, so the last one given is shown first.
    void addTexts(const QStringList &texts)
    {
        for (const QString &text : texts)
            store().addTextItem(text);
    }

    void showWindow(int width, int height)
    {
        window->resize(width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

} // namespace tavelo::testing
