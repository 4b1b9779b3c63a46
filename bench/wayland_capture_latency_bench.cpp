// How long capture takes on Wayland from a clipboard change to the new record
// in the history store, for a text, under a private headless sway, with the
// program's data-control connection (its own thread and connection) and the
// host's real pasteboard channel.
//
// BM_OwnerToRecord: a second process (wayland_clipboard_owner --serve-lines)
// sets each new clip through data-control and prints the monotonic time
// taken just before it did; the record's time is taken when the store
// announces it. This spans the whole way: the compositor's notice, reading
// the text back from the owner through a pipe, the hand-over to the UI
// thread, the concealed check on the channel and the store. Reported as
// median, 90th percentile and maximum (ms).

#include <QApplication>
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
#include "platform/linux/wayland_system_clipboard.h"
#include "sway.h"
#include "test_support.h"

using namespace tavelo;
using Clock = std::chrono::steady_clock;

namespace {

// Runs the event loop until `done` holds, checking after every `wake` signal.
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
    std::optional<Clock::time_point> lastRecord;
    QString lastRecordText;
    std::unique_ptr<PreferenceStore> prefs;
    ChannelRegistry registry;
    std::unique_ptr<WaylandSystemClipboard> clipboard;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ClipboardCapture> capture;
    Subscription watch;
    std::function<void()> onRecord;

    CaptureRig()
    {
        qputenv("TAVELO_DATA_DIR", folder.filePath(QStringLiteral("data")).toLocal8Bit());
        prefs = std::make_unique<PreferenceStore>(folder.filePath(QStringLiteral("prefs.sqlite")));
        registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
        clipboard = std::make_unique<WaylandSystemClipboard>();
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
};

CaptureRig *rig = nullptr;
int copies = 0; // every copied text is new

void BM_OwnerToRecord(benchmark::State &state)
{
    QProcess owner;
    owner.start(QStringLiteral(TAVELO_WAYLAND_OWNER), { QStringLiteral("--serve-lines") });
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
        const Clock::time_point set { std::chrono::nanoseconds(owner.readLine().trimmed().toLongLong()) };
        const double ms = std::max(0.0, std::chrono::duration<double, std::milli>(*rig->lastRecord - set).count());
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    owner.closeWriteChannel();
    owner.waitForFinished();
    if (samples.empty())
        return;
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
    state.counters["max_ms"] = samples.back();
    state.counters["copies"] = double(samples.size());
}
BENCHMARK(BM_OwnerToRecord)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    testing::SwayServer sway;
    QString whyNot;
    if (!sway.start(&whyNot)) {
        std::fprintf(stderr, "could not start sway: %s\n", qPrintable(whyNot));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the window's platform plays no part here
    QApplication app(argc, argv);
    {
        CaptureRig captureRig;
        if (!captureRig.clipboard->reads()) {
            std::fprintf(stderr, "sway offers no data-control manager\n");
            return 1;
        }
        rig = &captureRig;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
