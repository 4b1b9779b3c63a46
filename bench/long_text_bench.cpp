// One text of 50 MB among 1,000 ordinary entries, as the window and the
// command line meet it: painting its card (the pointer over it, a selection
// made), its expanded list entry and its snippet card; capturing it, copying
// it back, saving it as a snippet; and the command line's add and list of it
// answered by the running program.
//
// Paints are timed as usual. Every other case reports `stall_ms`, the
// longest time the event loop did not turn from the start of the operation
// until it had finished (work on the thread pool included): what the window
// manager's ping would have waited for an answer. bench/ui_stall.sh measures
// the same from outside, on the real program.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <type_traits>

#include "capture/app_state.h"
#include "capture/clipboard_capture.h"
#include "capture/copy_item_to_clipboard.h"
#include "history/history_store.h"
#include "history/snippet_store.h"
#include "instance/instance_commands.h"
#include "one_run.h"
#include "screen_window.h"
#include "ui/history/card_actions.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_grid_view.h"
#include "ui/history/history_list_delegate.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_page.h"
#include "ui/history/snippet_card_delegate.h"
#include "ui/history/snippet_list_model.h"

using namespace tavelo;

namespace {

constexpr qsizetype kLongTextBytes = 50 * 1024 * 1024;

// Lines of words, ASCII, `bytes` long; `seed` makes texts differ from the start.
QByteArray longText(int seed, qsizetype bytes = kLongTextBytes)
{
    QByteArray line = "line of a long text, with words and numbers 0123456789 ";
    QByteArray text = "long text " + QByteArray::number(seed) + "\n";
    text.reserve(bytes);
    while (text.size() < bytes)
        text += line + QByteArray::number(text.size()) + '\n';
    text.truncate(bytes);
    return text;
}

// The longest time the event loop went without turning, from `start` (run
// first, on this thread) until `done` holds.
double longestStallMs(const std::function<void()> &start, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    tick.start();
    last = clock.nsecsElapsed();
    start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = qMax(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// Waits for a copy whether it answers at once (a bool) or later (a task).
template <typename Result> void finish(Result &&result)
{
    if constexpr (!std::is_same_v<std::decay_t<Result>, bool>)
        QCoro::waitFor(std::forward<Result>(result));
}

// Expands the entry of `record` whatever the delegate takes to name it.
template <typename Delegate, typename Name>
void expand(Delegate &delegate, void (Delegate::*toggle)(const Name &), const ClipboardItem &record)
{
    (delegate.*toggle)(Name(record.text()));
}

QCoro::Task<> answerInto(InstanceCommands *commands, QByteArray line, QByteArray *reply, bool *done)
{
    *reply = co_await commands->answer(std::move(line));
    *done = true;
}

// One run with 999 short texts and the long one (the newest), its snippet,
// capture listening, and the history screen in a window.
struct LongTextRun {
    testing::OneRun run;
    bench::ScreenWindow window;
    HistoryPage *page = nullptr;
    std::unique_ptr<ClipboardCapture> capture;
    ClipboardItem longRecord;
    NoInstanceWindow noWindow;
    InstanceCommands commands { run.state, noWindow };

    LongTextRun()
    {
        HistoryStore &store = run.state.historyStore();
        QCoro::waitFor(store.getData());
        QCoro::waitFor(run.state.snippetStore().getData());
        run.state.maxUnpinned.write(10000);
        for (int i = 0; i < 999; ++i)
            store.addTextItem(QStringLiteral("Entry %1: a short text of the kind copied all day").arg(i));
        store.addTextItem(QString::fromUtf8(longText(0)));
        longRecord = store.read().front();
        run.state.snippetStore().addSnippet(longRecord.text());
        capture = std::make_unique<ClipboardCapture>(run.state);
        capture->initState();

        page = window.show<HistoryPage>(run.state);
    }
    ~LongTextRun()
    {
        window.close();
        capture.reset();
    }

    bool newestIs(qsizetype bytes, const QByteArray &start)
    {
        const ClipboardItems &items = run.state.historyStore().read();
        return !items.isEmpty() && items.front().textUtf8().size() == bytes
            && items.front().textUtf8().startsWith(start);
    }
    void dropNewest()
    {
        HistoryStore &store = run.state.historyStore();
        store.removeSingleItem(store.read().front().text());
    }
};

std::unique_ptr<LongTextRun> g_run;

LongTextRun &longRun()
{
    if (!g_run)
        g_run = std::make_unique<LongTextRun>();
    return *g_run;
}

// The card under the pointer: the hit test of a mouse move, then the paint
// (the copy button lit), with another card selected. Argument 0: the long
// text; 1: a short one.
void BM_HoverCard(benchmark::State &s)
{
    LongTextRun &r = longRun();
    HistoryCardDelegate &card = r.page->card();
    const ClipboardItem record = s.range(0) == 0 ? r.longRecord : r.run.state.historyStore().read().at(1);
    using Selection = std::decay_t<decltype(r.run.state.selectedItems.read())>;
    r.run.state.selectedItems.write(Selection {
        typename Selection::value_type(QStringLiteral("Entry 3: a short text of the kind copied all day")) });
    const QRectF cell(QPointF(0, 0), QSizeF(r.page->grid()->cellSize()));
    QImage target(cell.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : s) {
        benchmark::DoNotOptimize(card.geometry(cell, record).hitTest(QPointF(150, 100)));
        QPainter p(&target);
        card.paintCard(&p, cell, record, true, CardPart::copyButton);
    }
    r.run.state.selectedItems.write({});
    s.SetLabel(s.range(0) == 0 ? "50 MB text" : "short text");
}
BENCHMARK(BM_HoverCard)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The long text's entry of the expandable list, expanded: its height, then its paint.
void BM_PaintExpandedListEntry(benchmark::State &s)
{
    LongTextRun &r = longRun();
    HistoryListDelegate entry(r.run.state, r.page->images());
    entry.setItemWidth(256);
    expand(entry, &HistoryListDelegate::toggleExpanded, r.longRecord);
    const QSize size = entry.sizeFor(r.longRecord);
    QImage target(QSize(size.width(), 800), QImage::Format_ARGB32_Premultiplied);
    HistoryListModel model;
    model.setItems({ r.longRecord });
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    for (auto _ : s) {
        benchmark::DoNotOptimize(entry.sizeFor(r.longRecord));
        QPainter p(&target);
        entry.paint(&p, option, model.index(0));
    }
    s.counters["height"] = size.height();
}
BENCHMARK(BM_PaintExpandedListEntry)->Unit(benchmark::kMillisecond);

// The long text as a snippet card.
void BM_PaintSnippetCard(benchmark::State &s)
{
    LongTextRun &r = longRun();
    Cell<ClipboardItems> shown { ClipboardItems { r.longRecord } };
    SnippetListModel model(shown);
    const QSize cell(310, 230);
    SnippetCardDelegate card([] { return false; }, [cell] { return cell; });
    QImage target(cell, QImage::Format_ARGB32_Premultiplied);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), cell);
    for (auto _ : s) {
        QPainter p(&target);
        card.paint(&p, option, model.index(0));
    }
}
BENCHMARK(BM_PaintSnippetCard)->Unit(benchmark::kMillisecond);

// A new long text on the clipboard, until the store has it.
void BM_CaptureLongText(benchmark::State &s)
{
    LongTextRun &r = longRun();
    double worst = 0;
    int seed = 100;
    for (auto _ : s) {
        const QString text = QString::fromUtf8(longText(++seed));
        const QByteArray start = "long text " + QByteArray::number(seed) + "\n";
        ClipboardSnapshot clip;
        clip.formats = QStringList { QStringLiteral("text/plain") };
        clip.text = text;
        worst = qMax(worst,
            longestStallMs(
                [&] { Q_EMIT r.run.clipboard.changed(clip); }, [&] { return r.newestIs(kLongTextBytes, start); }));
        s.PauseTiming();
        r.dropNewest();
        s.ResumeTiming();
    }
    s.counters["stall_ms"] = worst;
}
BENCHMARK(BM_CaptureLongText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A click on its card's copy button: the text to the clipboard, until its
// capture has found it known already.
void BM_CopyBackLongText(benchmark::State &s)
{
    LongTextRun &r = longRun();
    double worst = 0;
    int handled = 0;
    QObject::connect(r.capture.get(), &ClipboardCapture::clipHandled, r.capture.get(), [&] { ++handled; });
    for (auto _ : s) {
        const int before = handled;
        worst = qMax(worst,
            longestStallMs([&] { finish(copyItemToClipboard(r.run.state, r.longRecord, false)); },
                [&] { return handled > before; }));
    }
    QObject::disconnect(r.capture.get(), &ClipboardCapture::clipHandled, r.capture.get(), nullptr);
    s.counters["stall_ms"] = worst;
}
BENCHMARK(BM_CopyBackLongText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// "Save as snippet" on its card, until the snippet is there.
void BM_SaveLongTextAsSnippet(benchmark::State &s)
{
    LongTextRun &r = longRun();
    SnippetStore &snippets = r.run.state.snippetStore();
    double worst = 0;
    for (auto _ : s) {
        s.PauseTiming();
        snippets.removeSnippet(r.longRecord.text());
        s.ResumeTiming();
        worst = qMax(worst,
            longestStallMs(
                [&] { saveItemAsSnippet(r.run.state, r.longRecord); }, [&] { return snippets.read().size() == 1; }));
    }
    s.counters["stall_ms"] = worst;
}
BENCHMARK(BM_SaveLongTextAsSnippet)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// `tavelo add` with a new long text, as the running program answers it.
void BM_CommandAddLongText(benchmark::State &s)
{
    LongTextRun &r = longRun();
    double worst = 0;
    int seed = 200;
    for (auto _ : s) {
        s.PauseTiming();
        const QByteArray text = longText(++seed);
        QByteArray line = R"({"command":"add","protocol":1,"text":")";
        line += QByteArray(text).replace('\n', "\\n") + "\"}\n";
        s.ResumeTiming();
        QByteArray reply;
        bool done = false;
        worst = qMax(worst,
            longestStallMs([&] { answerInto(&r.commands, std::move(line), &reply, &done); }, [&] { return done; }));
        if (!reply.contains("Added"))
            s.SkipWithError(reply.left(200).constData());
        s.PauseTiming();
        r.dropNewest();
        s.ResumeTiming();
    }
    s.counters["stall_ms"] = worst;
}
BENCHMARK(BM_CommandAddLongText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// `tavelo list --limit 1`, the long text being the newest entry.
void BM_CommandListLongText(benchmark::State &s)
{
    LongTextRun &r = longRun();
    double worst = 0;
    qsizetype bytes = 0;
    for (auto _ : s) {
        QByteArray reply;
        bool done = false;
        worst = qMax(worst,
            longestStallMs(
                [&] {
                    answerInto(&r.commands,
                        R"({"command":"list","limit":1,"protocol":1})"
                        "\n",
                        &reply, &done);
                },
                [&] { return done; }));
        bytes = reply.size();
    }
    s.counters["stall_ms"] = worst;
    s.counters["reply_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_CommandListLongText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_run.reset(); // its widgets need the application object
    return 0;
}
