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

#include <benchmark/benchmark.h>

#include <cstdio>

#include "capture_rig.h"
#include "platform/linux/x11_system_clipboard.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::bench;

namespace {

CaptureRig<X11SystemClipboard> *rig = nullptr;
int copies = 0; // every copied text is new
std::optional<Clock::time_point> lastNotice; // Qt reported a change

void BM_OwnerToRecord(benchmark::State &state)
{
    measureOwnerToRecord(state, *rig, QStringLiteral(TAVELO_OFFER_HELPER), copies);
}
BENCHMARK(BM_OwnerToRecord)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_XclipNoticeToRecord(benchmark::State &state)
{
    std::vector<double> samples;
    for (auto _ : state) {
        const QString text = QStringLiteral("xclip copy %1").arg(++copies);
        lastNotice.reset();
        const testing::ClientResult r = testing::runClient(
            QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") }, text.toUtf8());
        if (r.exitCode != 0 || !rig->waitForRecord(text) || !lastNotice) {
            state.SkipWithError("the copy was not recorded");
            break;
        }
        const double ms = msBetween(*lastNotice, *rig->lastRecord);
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
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, qApp, [] { lastNotice = Clock::now(); });
    {
        CaptureRig<X11SystemClipboard> captureRig;
        rig = &captureRig;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
