// The history store at 10,000 and 100,000 records: adding one text, loading
// the stored list, how long a write holds the UI thread, and what one
// capture costs on disk (bytes from /proc/self/io) and on the worker thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>
#include <benchmark/benchmark.h>

#include "core/preference_store.h"
#include "history/history_store.h"
#include "models/clipboard_item.h"
#include "settings/preference_keys.h"

using namespace tavelo;

namespace {

// Records of typical size: 100 to 500 characters, newest first.
ClipboardItems typicalRecords(int count)
{
    ClipboardItems items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int length = 100 + (i * 7919) % 401;
        QString text = QStringLiteral("record %1 ").arg(i);
        while (text.size() < length)
            text += QStringLiteral("lorem ipsum dolor sit amet ");
        text.truncate(length);
        items.append(
            ClipboardItem(text, QStringLiteral("2024-03-05T14:07:09.%1").arg(count - i, 6, 10, QLatin1Char('0'))));
    }
    return items;
}

struct Fixture {
    QTemporaryDir dir;
    PreferenceStore prefs { dir.filePath(QStringLiteral("prefs.sqlite")) };
    Cell<int> maxUnpinned; // the cap keeps every record

    explicit Fixture(int count)
        : maxUnpinned(count)
    {
        QStringList json;
        for (const ClipboardItem &item : typicalRecords(count))
            json.append(item.toJsonString());
        prefs.setStringList(prefkeys::kHistory, json).waitForFinished();
    }

    std::unique_ptr<HistoryStore> loadedStore()
    {
        auto store = std::make_unique<HistoryStore>(prefs, maxUnpinned);
        QCoro::waitFor(store->getData());
        return store;
    }
};

void BM_AddTextItem(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    auto store = fixture.loadedStore();
    int n = 0;
    for (auto _ : state)
        store->addTextItem(QStringLiteral("a new text copied just now, number %1").arg(++n));
}

void BM_LoadStoredHistory(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto store = fixture.loadedStore();
        benchmark::DoNotOptimize(store->read().size());
    }
}

// The part of a write that runs on the UI thread; serialising and the
// database write happen on the store's worker thread.
void BM_WriteBlocksUiThread(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    auto store = fixture.loadedStore();
    const QString first = store->read().first().text();
    for (auto _ : state) {
        state.PauseTiming();
        store->pinSingleItem(first);
        state.ResumeTiming();
        store->dispose(); // writes the pending list at once
        state.PauseTiming();
        fixture.prefs.waitForIdle();
        state.ResumeTiming();
    }
}

// For reference: a whole write as the worker thread does it.
void BM_WriteOnWorker(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    auto store = fixture.loadedStore();
    const QString first = store->read().first().text();
    for (auto _ : state) {
        store->pinSingleItem(first);
        store->dispose();
        fixture.prefs.waitForIdle();
    }
}

// This process's counters from /proc/self/io: bytes handed to write() and
// bytes sent to the storage layer.
struct WrittenBytes {
    qint64 wchar = 0;
    qint64 writeBytes = 0;
};

WrittenBytes writtenBytes()
{
    WrittenBytes out;
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("wchar: "))
            out.wchar = line.mid(7).toLongLong();
        else if (line.startsWith("write_bytes: "))
            out.writeBytes = line.mid(13).toLongLong();
    }
    return out;
}

// One capture with the history full (so one record is evicted) and its
// write carried out: bytes written and the time of the write until the
// worker is done (the list change on the UI thread is BM_AddTextItem).
void BM_CaptureWrite(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    auto store = fixture.loadedStore();
    store->addTextItem(QStringLiteral("warm-up"));
    store->dispose();
    fixture.prefs.waitForIdle();
    int n = 0;
    const WrittenBytes before = writtenBytes();
    QElapsedTimer clock;
    for (auto _ : state) {
        store->addTextItem(QStringLiteral("a new text copied just now, number %1 ").arg(++n).repeated(4));
        clock.start(); // the write alone: handing it over and the worker's transaction
        store->dispose();
        fixture.prefs.waitForIdle();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    const WrittenBytes after = writtenBytes();
    const double captures = double(state.iterations());
    state.counters["wchar_per_capture"] = double(after.wchar - before.wchar) / captures;
    state.counters["write_bytes_per_capture"] = double(after.writeBytes - before.writeBytes) / captures;
}

} // namespace

BENCHMARK(BM_CaptureWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(200)->UseManualTime();
BENCHMARK(BM_AddTextItem)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadStoredHistory)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBlocksUiThread)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WriteOnWorker)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
