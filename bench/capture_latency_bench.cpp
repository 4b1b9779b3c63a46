// How long capture takes from a clipboard change made by an outside X client
// to the new record in the history store, for a text, on a private Xvfb with
// the program's X11 clipboard reader (its own thread and connection) and the
// host's real pasteboard channel.
//
// Two measurements, each reported as median and 90th percentile (ms):
// - BM_OwnerToRecord: a second process owns the clipboard and prints the
//   monotonic time right after it took each new clip; the record's time is
//   taken when the store announces it. This spans the whole way: the X
//   server's notice, reading the text back from the owner, the concealed
//   check on the channel and the store.
// - BM_XclipNoticeToRecord: xclip copies; the time runs from the moment Qt
//   reports the change in this process, which hears of it as the reader does
//   (xclip's own start-up is not counted).

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/method_channel.h"
#include "core/preference_store.h"
#include "history/app_state.h"
#include "history/clipboard_capture.h"
#include "history/history_store.h"
#include "pasteboard_channel.h"
#include "platform/linux/x11_system_clipboard.h"
#include "test_support.h"
#include "xvfb.h"

using namespace tavelo;
using Clock = std::chrono::steady_clock;

namespace {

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

// Capture running as in the application, with a fresh history.
struct CaptureRig {
    QTemporaryDir folder;
    std::optional<Clock::time_point> lastNotice; // Qt reported a change
    std::optional<Clock::time_point> lastRecord; // the store took a new front record
    QString lastRecordText;
    std::unique_ptr<PreferenceStore> prefs;
    ChannelRegistry registry;
    std::unique_ptr<X11SystemClipboard> clipboard; // the program's reader on X11
    std::unique_ptr<AppState> state;
    std::unique_ptr<ClipboardCapture> capture;
    Subscription watch;

    CaptureRig()
    {
        qputenv("TAVELO_DATA_DIR", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        // Connected before capture's own connection, so it runs first.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp,
                         [this] { lastNotice = Clock::now(); });
        prefs = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("prefs.sqlite")));
        registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
        clipboard = std::make_unique<X11SystemClipboard>();
        state = std::make_unique<AppState>(*prefs, registry, *clipboard);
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
    std::function<void()> onRecord;
};

CaptureRig *rig = nullptr;
int copies = 0; // every copied text is new

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void reportSpread(benchmark::State &state, std::vector<double> samples)
{
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    state.counters["max_ms"] = samples.back();
    state.counters["copies"] = double(samples.size());
}

void BM_OwnerToRecord(benchmark::State &state)
{
    QProcess owner;
    owner.start(QStringLiteral(TAVELO_OFFER_HELPER), {QStringLiteral("--serve-lines")});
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
        if (!rig->waitForRecord(text) || !runUntil(lineReady, &owner, &QProcess::readyReadStandardOutput)) {
            state.SkipWithError("the copy was not recorded");
            break;
        }
        const Clock::time_point owned{std::chrono::nanoseconds(owner.readLine().trimmed().toLongLong())};
        const double ms = std::max(0.0, msBetween(owned, *rig->lastRecord));
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    owner.closeWriteChannel();
    owner.waitForFinished();
    reportSpread(state, std::move(samples));
}
BENCHMARK(BM_OwnerToRecord)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_XclipNoticeToRecord(benchmark::State &state)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const QString text = QStringLiteral("xclip copy %1").arg(++copies);
        rig->lastNotice.reset();
        const testing::ClientResult r = testing::runClient(
            QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, text.toUtf8());
        if (r.exitCode != 0 || !rig->waitForRecord(text) || !rig->lastNotice) {
            state.SkipWithError("the copy was not recorded");
            break;
        }
        const double ms = msBetween(*rig->lastNotice, *rig->lastRecord);
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    reportSpread(state, std::move(samples));
}
BENCHMARK(BM_XclipNoticeToRecord)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    testing::XvfbServer xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "could not start Xvfb\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    {
        CaptureRig captureRig;
        rig = &captureRig;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
