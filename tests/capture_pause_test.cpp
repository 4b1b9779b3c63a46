/*
 * Tests that a pause of capturing ends when it is due, can be ended early and holds across a
 * restart, and how its end is worded. The tests replace the clock with one they move by hand, and
 * a short longest wait lets the pause notice each move within milliseconds. Live state and stored
 * preferences are checked separately, since the stored values decide what the next start does.
 */
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "capture/capture_pause.h"
#include "models/time_form.h"
#include "one_run.h"

using namespace tavelo;
using namespace tavelo::testing;
using namespace std::chrono_literals;
using std::chrono::system_clock;

namespace {

qint64 epochMs(system_clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

// A run whose clock the test moves; the pause looks at it every few
// milliseconds instead of every minute.
class Pausing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The function reads the member at each call, so adding to it moves the time for the code
        // under test. It captures this fixture and therefore has to be taken out in TearDown().
        setClockForTesting([this] { return now; });
    }
    void TearDown() override { setClockForTesting({}); }

    // The pause of a run, looking often at the clock.
    static CapturePause &pauseOf(AppState &state)
    {
        CapturePause &pause = state.capturePause();
        pause.setLongestWait(5ms);
        return pause;
    }
    // Reads what the preference store holds under the setting's key, waiting for the answer, not
    // the value in memory.
    template <typename T> static T stored(PreferenceStore &prefs, const AbstractSetting &setting)
    {
        return prefAs<T>(prefs.value(setting.key()).result()).value;
    }

    system_clock::time_point now = system_clock::now();
};

} // namespace

TEST_F(Pausing, ATimedPauseEndsByItselfAndForgetsItsEnd)
{
    OneRun run;
    CapturePause &pause = pauseOf(run.state);
    ASSERT_TRUE(await(pause.pauseFor(10min)));
    EXPECT_FALSE(run.state.captureEnabled.read());
    EXPECT_EQ(stored<bool>(run.prefs, run.state.captureEnabled), false);
    EXPECT_EQ(stored<qint64>(run.prefs, run.state.pausedUntil), epochMs(now + 10min));
    ASSERT_TRUE(pause.pausedUntil().has_value());
    // The end is kept in whole milliseconds, while the system clock may be finer, so the expected
    // value is cut down before comparing.
    EXPECT_EQ(*pause.pausedUntil(), std::chrono::time_point_cast<std::chrono::milliseconds>(now + 10min));

    now += 9min;
    QTest::qWait(50); // several looks at the clock, none past the end
    EXPECT_FALSE(run.state.captureEnabled.read());

    // This makes exactly 10 minutes: the pause is over at its end, not only after it.
    now += 1min;
    ASSERT_TRUE(waitUntil([&] { return run.state.captureEnabled.read(); }));
    EXPECT_TRUE(waitUntil([&] {
        return stored<bool>(run.prefs, run.state.captureEnabled)
            && stored<qint64>(run.prefs, run.state.pausedUntil) == 0;
    }));
    EXPECT_FALSE(pause.pausedUntil().has_value());
}

TEST_F(Pausing, SwitchingCaptureOnOrPausingUntilResumedEndsATimedPause)
{
    const struct {
        const char *name;
        std::function<void(AppState &)> act;
        bool capturing;
    } cases[] = {
        { "the switch", [](AppState &s) { s.captureEnabled.save(s.prefs(), true); }, true },
        { "resume", [](AppState &s) { await(s.capturePause().resume()); }, true },
        { "until resumed", [](AppState &s) { await(s.capturePause().pauseUntilResumed()); }, false },
    };
    for (const auto &c : cases) {
        // Each case gets its own run, so nothing stored by one case reaches the next.
        OneRun run;
        CapturePause &pause = pauseOf(run.state);
        ASSERT_TRUE(await(pause.pauseFor(1h)));
        c.act(run.state);
        EXPECT_TRUE(waitUntil([&] { return stored<qint64>(run.prefs, run.state.pausedUntil) == 0; })) << c.name;
        EXPECT_EQ(run.state.pausedUntil.read(), 0) << c.name;
        EXPECT_EQ(run.state.captureEnabled.read(), c.capturing) << c.name;

        // A later plain pause is not ended by the old end passing.
        run.state.captureEnabled.save(run.state.prefs(), false);
        // Two hours lie beyond the old one-hour end. Had that end been kept, capturing would
        // switch on during the wait below.
        now += 2h;
        QTest::qWait(30);
        EXPECT_FALSE(run.state.captureEnabled.read()) << c.name;
    }
}

// The end is stored: the next start resumes a pause that ended meanwhile,
// and waits for one that has not; starting paused means until resumed.
TEST_F(Pausing, TheEndHoldsAcrossARestart)
{
    const struct {
        const char *name;
        std::chrono::minutes endFromNow; // of the pause stored by the last run; 0: until resumed
        bool startPaused;
        bool capturingAtStart;
    } cases[] = {
        { "ended meanwhile", -5min, false, true },
        { "still running", 30min, false, false },
        { "until resumed", 0min, false, false },
        { "start paused", -5min, true, false },
    };
    for (const auto &c : cases) {
        TempFolder folder;
        const QString file = folder.path(QStringLiteral("prefs.sqlite"));
        {
            // The inner block closes this store before a second one opens the same file, as in a
            // restart.
            PreferenceStore prefs(file);
            const AppSettings keys;
            ASSERT_TRUE(prefs.setValue(keys.captureEnabled.key(), false).result());
            ASSERT_TRUE(prefs.setValue(keys.startPaused.key(), c.startPaused).result());
            // Zero stands for no end; the other cases store a moment before or after now.
            const qint64 end = c.endFromNow.count() ? epochMs(now + c.endFromNow) : 0;
            ASSERT_TRUE(prefs.setValue(keys.pausedUntil.key(), end).result());
        }
        PreferenceStore prefs(file);
        ChannelRegistry channels;
        FakeSystemClipboard clipboard;
        AppState state(prefs, channels, clipboard);
        // The short wait is set before the settings are loaded, so it already applies when the
        // stored end is read.
        pauseOf(state);
        await(loadSettings(prefs, state));
        // An expected change gets up to 5 seconds, but where none should come the test watches for
        // only 50 ms.
        EXPECT_EQ(
            waitUntil([&] { return state.captureEnabled.read(); }, c.capturingAtStart ? 5000 : 50), c.capturingAtStart)
            << c.name;
        if (c.capturingAtStart) {
            EXPECT_TRUE(waitUntil([&] { return stored<bool>(prefs, state.captureEnabled); })) << c.name;
        }

        now += 1h; // past every end
        // Only the case with 30 minutes left resumes here; an end of zero or one in the past adds
        // nothing.
        const bool resumesLater = !c.capturingAtStart && c.endFromNow.count() > 0;
        EXPECT_EQ(waitUntil([&] { return state.captureEnabled.read(); }, resumesLater ? 5000 : 50),
            c.capturingAtStart || resumesLater)
            << c.name;
        // The clock goes back so that the next case starts from the same moment.
        now -= 1h;
    }
}

TEST(PauseEnd, TodayByTheTimeAnotherDayWithTheDate)
{
    const QDateTime noon(QDate(2026, 12, 16), QTime(12, 0));
    setClockForTesting(
        [noon] { return system_clock::time_point(std::chrono::milliseconds(noon.toMSecsSinceEpoch())); });
    const auto restore = qScopeGuard([] { setClockForTesting({}); });
    const auto at = [](const QDateTime &when) {
        return pauseEndText(system_clock::time_point(std::chrono::milliseconds(when.toMSecsSinceEpoch())));
    };
    EXPECT_EQ(at(noon.addSecs(600)), QStringLiteral("12:10"));
    // Eleven hours and 59 minutes after noon is the last minute of the same day, so the time
    // stands alone.
    EXPECT_EQ(at(noon.addSecs(11 * 3600 + 59 * 60)), QStringLiteral("23:59"));
    // Half past midnight falls on the 17th. Only the day number and the closing time are checked,
    // which leaves the rest of the date's form open.
    const QString tomorrow = at(noon.addSecs(12 * 3600 + 30 * 60));
    EXPECT_TRUE(tomorrow.endsWith(QStringLiteral("00:30"))) << tomorrow.toStdString();
    EXPECT_TRUE(tomorrow.contains(QStringLiteral("17"))) << tomorrow.toStdString();
}
