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

#include <benchmark/benchmark.h>

#include <cstdio>

#include "capture_rig.h"
#include "platform/linux/wayland_system_clipboard.h"
#include "sway.h"

using namespace tavelo;
using namespace tavelo::bench;

namespace {

CaptureRig<WaylandSystemClipboard> *rig = nullptr;
int copies = 0; // every copied text is new

void BM_OwnerToRecord(benchmark::State &state)
{
    measureOwnerToRecord(state, *rig, QStringLiteral(TAVELO_WAYLAND_OWNER), copies);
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
        CaptureRig<WaylandSystemClipboard> captureRig;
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
