/*
 * Runs the tray layer inside a test window and checks it from several sides: what the menu, icon
 * and tooltip show, what the shared state cells hold, and what reaches the startup host, the
 * stored settings and an update feed on a loopback server. A case prepares the host, the flags or
 * the server's answer, calls start() to build the layer, and then triggers actions by key or
 * writes cells directly. Some effects are polled with waitUntil; where a check follows a click or
 * a write directly, the effect has to be there at once.
 */
#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "background_test_support.h"
#include "loopback_http_server.h"
#include "services/update_checker.h"
#include "ui/shell/tray_menu.h"
#include "ui/shell/tray_widget.h"

using namespace tavelo;
using namespace tavelo::testing;
using namespace std::chrono_literals;

namespace {

class Tray : public ::testing::Test, protected BackgroundFixtureState {
protected:
    // The feed address is taken once per run: one update server for all cases.
    static void SetUpTestSuite()
    {
        server = new LoopbackHttpServer;
        // Has to be in the environment before the first case builds a TrayWidget, because a later
        // change of the address would not be picked up.
        qputenv("TAVELO_UPDATE_FEED_URL", server->url().toString().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        host.install(channels);
        // The server outlives the case and keeps earlier requests, so feedRequests() counts from
        // this mark: with 3 already recorded, the next one makes it return 1.
        requestsBefore = server->requests().size();
    }
    qsizetype feedRequests() const { return server->requests().size() - requestsBefore; }

    // The tray layer inside the window, with a plain page below it.
    TrayWidget &start()
    {
        // The window becomes the Qt parent of the layout and the tray widget and deletes both; the
        // tray pointer only borrows.
        auto *layout = new QVBoxLayout(&window);
        tray = new TrayWidget({ state, windowManager }, &window, [] { return new QWidget; });
        layout->addWidget(tray);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and would not compile
        // in a function that returns a reference.
        EXPECT_TRUE(waitUntil([this] { return tray->initialized(); }));
        return *tray;
    }
    // Valid only after start(), since tray is null until then; checked() and click() go through
    // here and share that precondition.
    TrayMenu &menu() { return tray->trayMenu(); }
    bool checked(const QString &key) { return menu().action(key)->isChecked(); }
    // trigger() works without opening the menu. On a checkable action it flips the mark first and
    // then emits triggered, so the mark can change before a handler has done anything.
    void click(const QString &key) { menu().action(key)->trigger(); }

    static inline LoopbackHttpServer *server = nullptr;
    qsizetype requestsBefore = 0;
    FakeLaunchAtStartup host;
    TrayWidget *tray = nullptr;
};

} // namespace

TEST_F(Tray, MenuHasItsItemsInOrder)
{
    start();
    using K = TrayMenu::Kind;
    const struct {
        QString key;
        QString label;
        K kind;
    } expected[] = {
        { QStringLiteral("toggle_capture"), QStringLiteral("Capture Clipboard"), K::checkbox },
        { QStringLiteral("pause_10m"), QStringLiteral("Pause for 10 minutes"), K::normal },
        { QStringLiteral("pause_1h"), QStringLiteral("Pause for 1 hour"), K::normal },
        { QStringLiteral("pause_until_resumed"), QStringLiteral("Pause until resumed"), K::normal },
        { QStringLiteral("toggle_launch_at_login"), QStringLiteral("Launch at Login"), K::checkbox },
        { QString(), QString(), K::separator },
        { QStringLiteral("show_window"), QStringLiteral("Show Window"), K::normal },
        { QString(), QString(), K::separator },
        { QStringLiteral("check_updates"), QStringLiteral("Check for Updates…"), K::normal },
        { QStringLiteral("exit_app"), QStringLiteral("Quit Tavelo"), K::normal },
    };
    const QList<TrayMenu::Item> items = menu().items();
    // Stops the case on a mismatch, because the loop below indexes expected by positions in items
    // and a longer menu would read past the array.
    ASSERT_EQ(items.size(), std::ssize(expected));
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].key, expected[i].key) << i;
        EXPECT_EQ(items[i].label, expected[i].label) << i;
        EXPECT_EQ(items[i].kind, expected[i].kind) << i;
        // Separators are compared by their empty key and label and their kind; whether they count
        // as enabled is left open.
        if (expected[i].kind != K::separator) {
            EXPECT_TRUE(items[i].enabled) << i;
        }
    }
    EXPECT_EQ(tray->trayIcon()->contextMenu(), menu().menu());
    EXPECT_FALSE(tray->trayIcon()->icon().isNull()) << "the logo is compiled in";
}

TEST_F(Tray, MarksAndTooltipFollowTheCellsWhoeverWritesThem)
{
    start();
    EXPECT_TRUE(checked(TrayMenu::kToggleCapture));
    EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("Tavelo"));

    // Written straight into the cell, without a click. The checks follow without a wait, so the
    // mark and both tooltips must be up to date when write() returns.
    state.captureEnabled.write(false); // e.g. the settings screen
    EXPECT_FALSE(checked(TrayMenu::kToggleCapture));
    EXPECT_EQ(menu().tooltip(), QStringLiteral("Tavelo (paused)"));
    EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("Tavelo (paused)"));

    state.captureEnabled.write(true);
    EXPECT_TRUE(checked(TrayMenu::kToggleCapture));
    EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("Tavelo"));

    state.launchAtLogin.write(true);
    EXPECT_TRUE(checked(TrayMenu::kToggleLaunchAtLogin));
    state.launchAtLogin.write(false);
    EXPECT_FALSE(checked(TrayMenu::kToggleLaunchAtLogin));
}

TEST_F(Tray, CaptureItemPausesAndResumesAndSavesTheSetting)
{
    start();
    click(TrayMenu::kToggleCapture);
    EXPECT_FALSE(state.captureEnabled.read());
    EXPECT_FALSE(checked(TrayMenu::kToggleCapture));
    EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("Tavelo (paused)"));
    // Reads the setting back from the store under the cell's own key, so a change that stayed in
    // memory would not be enough.
    EXPECT_EQ(prefAs<bool>(prefs.value(state.captureEnabled.key()).result()).value, false);

    click(TrayMenu::kToggleCapture);
    EXPECT_TRUE(state.captureEnabled.read());
    EXPECT_TRUE(checked(TrayMenu::kToggleCapture));
    const PrefRead<bool> stored = prefAs<bool>(prefs.value(state.captureEnabled.key()).result());
    // Asks for present() as well, so that a true value counts only when an entry is really stored.
    EXPECT_TRUE(stored.present() && stored.value);
}

// The pause items pause for a while or until resumed; the tooltip says until
// when and the icon shows the pause; the capture item resumes.
TEST_F(Tray, PauseItemsPauseAndTheIconAndTooltipSaySo)
{
    start();
    // Taken while capture is on, as the reference for both directions below. QImage compares
    // pixels, so both sides are rendered at the same 32 by 32 size.
    const QImage logo = tray->trayIcon()->icon().pixmap(32, 32).toImage();
    const struct {
        QString key;
        std::chrono::seconds length; // 0: until resumed
    } cases[] = {
        { TrayMenu::kPauseTenMinutes, 10min },
        { TrayMenu::kPauseOneHour, 1h },
        { TrayMenu::kPauseUntilResumed, 0s },
    };
    for (const auto &c : cases) {
        // Taken before the click, which makes it a lower bound: for 10 minutes the end must be at
        // least before + 600 * 1000 ms, however long the click takes.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        click(c.key);
        ASSERT_TRUE(waitUntil([this] { return !state.captureEnabled.read(); })) << c.key.toStdString();
        EXPECT_FALSE(checked(TrayMenu::kToggleCapture));
        const QString tooltip = tray->trayIcon()->toolTip();
        if (c.length.count()) {
            // The end time is awaited separately from the capture flag, since the two cells need
            // not change in the same step.
            ASSERT_TRUE(waitUntil([this] { return state.pausedUntil.read() != 0; }));
            EXPECT_GE(state.pausedUntil.read(), before + c.length.count() * 1000);
            const QString end
                = QDateTime::fromMSecsSinceEpoch(state.pausedUntil.read()).toString(QStringLiteral("HH:mm"));
            EXPECT_TRUE(waitUntil([&] {
                return tray->trayIcon()->toolTip() == QStringLiteral("Tavelo (paused until %1)").arg(end)
                    || tray->trayIcon()->toolTip().endsWith(end + QLatin1Char(')')); // another day names it too
            })) << tray->trayIcon()->toolTip().toStdString();
        } else {
            EXPECT_EQ(state.pausedUntil.read(), 0);
            EXPECT_EQ(tooltip, QStringLiteral("Tavelo (paused)"));
        }
        EXPECT_NE(tray->trayIcon()->icon().pixmap(32, 32).toImage(), logo) << "the icon shows the pause";

        // Resuming ends each round with capture on and no end time, which is the state the next
        // row starts from.
        click(TrayMenu::kToggleCapture);
        ASSERT_TRUE(waitUntil([this] { return state.captureEnabled.read(); }));
        EXPECT_TRUE(waitUntil([this] { return state.pausedUntil.read() == 0; }));
        EXPECT_EQ(tray->trayIcon()->toolTip(), QStringLiteral("Tavelo"));
        EXPECT_EQ(tray->trayIcon()->icon().pixmap(32, 32).toImage(), logo);
    }
}

TEST_F(Tray, LaunchAtLoginMarkShowsWhatTheHostReports)
{
    // Set before start(), because the cell takes its first value from the host while the layer
    // comes up.
    host.enabled = true;
    start();
    EXPECT_TRUE(state.launchAtLogin.read()) << "read from the host at start";
    EXPECT_TRUE(checked(TrayMenu::kToggleLaunchAtLogin));

    click(TrayMenu::kToggleLaunchAtLogin);
    ASSERT_TRUE(waitUntil([this] { return !state.launchAtLogin.read(); }));
    EXPECT_FALSE(host.enabled);
    EXPECT_FALSE(checked(TrayMenu::kToggleLaunchAtLogin));

    // The desktop refuses: the mark goes back to the real state.
    host.refuse = true;
    // Remembered so that the wait below can tell a refused call from no call at all: the mark must
    // be off and the host must have been asked again.
    const int calls = host.setCalls;
    click(TrayMenu::kToggleLaunchAtLogin);
    EXPECT_TRUE(checked(TrayMenu::kToggleLaunchAtLogin)) << "a checkbox toggles itself at once";
    ASSERT_TRUE(waitUntil([&] { return host.setCalls > calls && !checked(TrayMenu::kToggleLaunchAtLogin); }));
    EXPECT_FALSE(state.launchAtLogin.read());
}

TEST_F(Tray, LaunchAtLoginWithoutAHostKeepsTheMarkOff)
{
    // SetUp installed the handler, so it is taken away here before the layer first asks for it.
    channels.removeHandler(channels::kLaunchAtStartup);
    start();
    click(TrayMenu::kToggleLaunchAtLogin);
    EXPECT_TRUE(waitUntil([this] { return !checked(TrayMenu::kToggleLaunchAtLogin); }));
    EXPECT_FALSE(state.launchAtLogin.read());
}

TEST_F(Tray, ShowWindowBringsTheWindowNextToThePointer)
{
    start();
    window.hide();
    window.resize(300, 200); // fits next to the pointer
    QCursor::setPos(QPoint(600, 500));
    click(TrayMenu::kShowWindow);
    EXPECT_TRUE(window.isVisible());
    // With the pointer at (600, 500) the 300 by 200 window lands at (250, 250), so its far corner
    // stays 50 pixels short of the pointer both ways. The position is read back because a platform
    // may not move the pointer as asked.
    EXPECT_EQ(window.pos(), QCursor::pos() - QPoint(350, 250));
}

TEST_F(Tray, QuitEndsTheApplicationWithoutAsking)
{
    start();
    // Turned on so the quit has something to overcome: it must clear the flag itself and still end
    // exactly once.
    windowManager.setPreventClose(true);
    click(TrayMenu::kExitApp);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(windowManager.isPreventClose());
    EXPECT_TRUE(windowManager.isClosable());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no confirmation";
}

TEST_F(Tray, CheckForUpdatesShowsTheWindowAndAnswers)
{
    server->respond(200, "not a feed");
    start();
    window.hide();
    click(TrayMenu::kCheckUpdates);
    EXPECT_TRUE(window.isVisible());
    QWidget *dialog = nullptr;
    // The answer arrives asynchronously, so the top-level widgets are searched again on each poll.
    // On a timeout dialog stays null and the check below fails.
    waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("updateErrorDialog") && w->isVisible())
                dialog = w;
        return dialog != nullptr;
    });
    EXPECT_NE(dialog, nullptr);
}

TEST_F(Tray, LaunchCheckUsesTheFlagAsItIsWhenTheTimerFires)
{
    server->respond(200, "<rss><channel/></rss>");
    // Shared by all tray widgets, so it is set before start(). The 1500 ms leave time to switch
    // the flag on after the layer is up and before the check runs.
    TrayWidget::setLaunchCheckDelay(1500ms);
    state.updateCheckFlag.write(false);
    start();
    state.updateCheckFlag.write(true); // switched on before the timer fires
    EXPECT_TRUE(waitUntil([&] { return feedRequests() == 1; }));
    // Puts the shared delay back for later cases. The wait above uses EXPECT, so this line is
    // reached even when it fails.
    TrayWidget::setLaunchCheckDelay(TrayWidget::kLaunchCheckDelay);
}
