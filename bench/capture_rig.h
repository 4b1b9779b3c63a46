#pragma once

// Capture running as in the application, for the latency benchmarks of the
// X11 and Wayland clipboards: a fresh history, the real preference store,
// the host's pasteboard channel and the given clipboard backend.

#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "capture/app_state.h"
#include "capture/clipboard_capture.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "history/history_store.h"
#include "pasteboard_channel.h"
#include "test_support.h"

namespace tavelo::bench {

using Clock = std::chrono::steady_clock;

// Runs the event loop until `done` holds, checking after every `wake`
// signal. Unlike QTest::qWaitFor, which sleeps 10 ms between passes, this
// reacts at once, as the application's own loop would.
template <typename Sender, typename Signal>
bool runUntil(const std::function<bool()> &done, const Sender *sender, Signal wake, int timeoutMs = 20000)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(sender, wake, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    return done();
}

inline double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Median, 90th percentile and maximum of the samples, as counters.
inline void reportSpread(benchmark::State &state, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    state.counters["max_ms"] = samples.back();
    state.counters["copies"] = double(samples.size());
}

template <typename Clipboard> struct CaptureRig {
    QTemporaryDir folder;
    std::optional<Clock::time_point> lastRecord; // the store took a new front record
    QString lastRecordText;
    std::unique_ptr<PreferenceStore> prefs;
    ChannelRegistry registry;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ClipboardCapture> capture;
    Subscription watch;
    std::function<void()> onRecord;

    CaptureRig()
    {
        qputenv("TAVELO_DATA_DIR", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        prefs = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("prefs.sqlite")));
        registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
        clipboard = std::make_unique<Clipboard>();
        state = std::make_unique<AppState>(*prefs, registry, *clipboard);
        testing::await(loadSettings(*prefs, *state));
        capture = std::make_unique<ClipboardCapture>(*state);
        capture->initState();
        testing::await(state->historyStore().getData());
        watch = state->historyStore().watch([this](const ClipboardItems &items) {
            if (!items.isEmpty() && items.first().text() != lastRecordText) {
                lastRecord = Clock::now();
                lastRecordText = items.first().text();
                if (onRecord)
                    onRecord();
            }
        });
    }

    bool waitForRecord(const QString &text)
    {
        if (lastRecordText == text)
            return true;
        QEventLoop loop;
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        onRecord = [&] {
            if (lastRecordText == text)
                loop.quit();
        };
        loop.exec();
        onRecord = nullptr;
        return lastRecordText == text;
    }
};

// From an owner process's clip to its record: `owner` (run with
// --serve-lines) sets each line it reads as a new clip and prints the
// monotonic time taken just before; the record's time is the store's notice.
template <typename Rig>
void measureOwnerToRecord(benchmark::State &state, Rig &rig, const QString &ownerProgram, int &copies)
{
    QProcess owner;
    owner.start(ownerProgram, { QStringLiteral("--serve-lines") });
    const auto lineReady = [&] { return owner.canReadLine(); };
    if (!runUntil(lineReady, &owner, &QProcess::readyReadStandardOutput)) {
        state.SkipWithError("the clipboard owner did not start");
        return;
    }
    owner.readLine(); // "ready"
    std::vector<double> samples;
    for (auto _ : state) {
        const QString text = QStringLiteral("owner copy %1").arg(++copies);
        owner.write(text.toUtf8() + '\n');
        if (!rig.waitForRecord(text) || !runUntil(lineReady, &owner, &QProcess::readyReadStandardOutput)) {
            state.SkipWithError("the copy was not recorded");
            break;
        }
        const Clock::time_point set { std::chrono::nanoseconds(owner.readLine().trimmed().toLongLong()) };
        const double ms = std::max(0.0, msBetween(set, *rig.lastRecord));
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    owner.closeWriteChannel();
    owner.waitForFinished();
    reportSpread(state, std::move(samples));
}

} // namespace tavelo::bench
