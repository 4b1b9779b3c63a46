#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include <unistd.h>

#include "text_recognizer.h"

using tavelo::RecognitionOutcome;
using tavelo::TextRecognizer;

namespace {

QString g_screenshotPath;
QString g_largeImagePath;

// A 1280 x 800 window screenshot: a sidebar of six entries and a page of
// fourteen text lines, twenty lines in all.
QImage drawScreenshot()
{
    QImage image(1280, 800, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 240, 800, QColor(0xee, 0xee, 0xf0));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    const char *sidebar[] = { "All Items", "Pinned", "Images", "Text", "Tags", "Settings" };
    for (int i = 0; i < 6; ++i)
        painter.drawText(24, 60 + i * 44, QString::fromLatin1(sidebar[i]));
    font.setPixelSize(20);
    painter.setFont(font);
    for (int i = 0; i < 14; ++i)
        painter.drawText(280, 60 + i * 50,
            QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog near the river bank").arg(i + 1));
    return image;
}

// A 6000 x 4000 image (a photo of a whiteboard, a stitched screenshot): forty
// lines of 24 px text down its left half, the rest blank.
QImage drawLargeImage()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x20, 0x20));
    for (int i = 0; i < 40; ++i)
        painter.drawText(120, 160 + i * 90,
            QStringLiteral("Row %1: the quick brown fox jumps over the lazy dog near the river bank").arg(i + 1));
    return image;
}

// This process's resident memory in MiB (the second field of /proc/self/statm, in pages).
double residentMb()
{
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return -1;
    long size = 0;
    long resident = 0;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

// Gaps between the ticks of a 1 ms timer on the UI thread.
struct TickGaps {
    QList<qint64> gapsNs;

    void report(benchmark::State &state)
    {
        std::sort(gapsNs.begin(), gapsNs.end());
        if (gapsNs.isEmpty())
            return;
        const auto at = [&](double q) { return gapsNs.at(qMin(gapsNs.size() - 1, qsizetype(q * gapsNs.size()))); };
        state.counters["max_ui_stall_ms"] = static_cast<double>(gapsNs.last()) / 1e6;
        state.counters["p999_gap_ms"] = static_cast<double>(at(0.999)) / 1e6;
        state.counters["gaps_over_5ms"] = static_cast<double>(
            std::count_if(gapsNs.cbegin(), gapsNs.cend(), [](qint64 g) { return g > 5'000'000; }));
        state.counters["ticks"] = static_cast<double>(gapsNs.size());
    }
};

void failOnError(benchmark::State &state, const RecognitionOutcome &outcome)
{
    if (!outcome.ok)
        state.SkipWithError((outcome.errorCode + QStringLiteral(": ") + outcome.errorMessage).toUtf8().constData());
}

// One recognition on a thread whose engine is already loaded (the usual case
// while a queue of images is worked off).
void BM_RecognizeScreenshotWarmEngine(benchmark::State &state)
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    failOnError(state, TextRecognizer::recognizeFile(g_screenshotPath, prefix)); // loads the engine
    RecognitionOutcome outcome;
    for (auto _ : state) {
        outcome = TextRecognizer::recognizeFile(g_screenshotPath, prefix);
        benchmark::DoNotOptimize(outcome);
    }
    failOnError(state, outcome);
    state.counters["lines"] = static_cast<double>(outcome.text.count(QLatin1Char('\n')) + 1);
}
BENCHMARK(BM_RecognizeScreenshotWarmEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The first recognition on a fresh worker thread: the language models load first.
void BM_RecognizeScreenshotColdEngine(benchmark::State &state)
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    RecognitionOutcome outcome;
    for (auto _ : state) {
        std::thread worker([&] { outcome = TextRecognizer::recognizeFile(g_screenshotPath, prefix); });
        worker.join();
    }
    failOnError(state, outcome);
}
BENCHMARK(BM_RecognizeScreenshotColdEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Resident memory around one recognition of a large image on a thread whose
// engine is loaded: before, right after (the image and the engine's page
// freed, the allocator still holding the memory), after the memory is handed
// back as every recognition started by recognize() does, and once more after
// ten idle seconds.
void BM_ResidentMemoryAroundLargeImage(benchmark::State &state)
{
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    failOnError(state, TextRecognizer::recognizeFile(g_screenshotPath, prefix)); // loads the engine
    TextRecognizer::returnFreedMemory();
    RecognitionOutcome outcome;
    double before = 0;
    double rightAfter = 0;
    double afterTrim = 0;
    for (auto _ : state) {
        before = residentMb();
        outcome = TextRecognizer::recognizeFile(g_largeImagePath, prefix);
        rightAfter = residentMb();
        TextRecognizer::returnFreedMemory();
        afterTrim = residentMb();
    }
    failOnError(state, outcome);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    state.counters["rss_before_mb"] = before;
    state.counters["rss_right_after_mb"] = rightAfter;
    state.counters["rss_after_trim_mb"] = afterTrim;
    state.counters["rss_idle_10s_mb"] = residentMb();
    state.counters["lines"] = static_cast<double>(outcome.text.count(QLatin1Char('\n')) + 1);
}
BENCHMARK(BM_ResidentMemoryAroundLargeImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Runs an event loop while a 1 ms timer ticks on the UI thread, recording
// the gaps between ticks; `begin` starts the work and arranges the quit.
void runWhileTicking(TickGaps &gaps, const std::function<void(QEventLoop &)> &begin)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.gapsNs.append(now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    begin(loop);
    loop.exec();
}

// The whole asynchronous call as the host serves it: the longest gap between
// two ticks is the longest stall of the UI thread.
void BM_UiThreadStallDuringRecognition(benchmark::State &state)
{
    TextRecognizer recognizer;
    TickGaps gaps;
    bool ok = true;
    for (auto _ : state) {
        runWhileTicking(gaps, [&](QEventLoop &loop) {
            recognizer.recognize(g_screenshotPath, [&](const RecognitionOutcome &outcome) {
                ok = ok && outcome.ok;
                loop.quit();
            });
        });
    }
    if (!ok)
        state.SkipWithError("recognition failed");
    gaps.report(state);
}
BENCHMARK(BM_UiThreadStallDuringRecognition)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same timer with nothing else to do, for comparison: on a busy machine
// the scheduler alone leaves gaps of this size.
void BM_UiThreadTickGapsAtRest(benchmark::State &state)
{
    TickGaps gaps;
    for (auto _ : state)
        runWhileTicking(gaps, [](QEventLoop &loop) { QTimer::singleShot(2000, &loop, &QEventLoop::quit); });
    gaps.report(state);
}
BENCHMARK(BM_UiThreadTickGapsAtRest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    g_screenshotPath = dir.filePath(QStringLiteral("screenshot.png"));
    if (!drawScreenshot().save(g_screenshotPath, "PNG"))
        return 1;
    g_largeImagePath = dir.filePath(QStringLiteral("large.png"));
    if (!drawLargeImage().save(g_largeImagePath, "PNG"))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
