// The window's navigation with 10,000 and 100,000 entries in a 1280 x 800
// home screen: one search keystroke (the field's text set, the query, the
// grid's rows and the drop-down's rows brought up to date, as the UI thread
// does it), and switching between the history views. Times are the UI
// thread's CPU time (the machine may be busy with other work).

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <random>

#include "capture/app_state.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "fake_system_clipboard.h"
#include "history/history_store.h"
#include "screen_window.h"
#include "settings/preference_keys.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_page.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/search_drop_down.h"
#include "ui/shell/search_widget.h"
#include "ui/shell/sidebar.h"

using namespace tavelo;

namespace {

QStringList storedRecords(int count)
{
    static const QStringList words { QStringLiteral("Lorem"), QStringLiteral("ipsum"), QStringLiteral("dolor"),
        QStringLiteral("Invoice"), QStringLiteral("Straße"), QStringLiteral("naïve"), QStringLiteral("return"),
        QStringLiteral("#42"), QStringLiteral("amet,") };
    std::mt19937 random(7);
    QStringList json;
    json.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int length = 40 + int(random() % 300);
        QString text = QStringLiteral("record %1 ").arg(i);
        while (text.size() < length)
            text += words.at(int(random() % words.size())) + QLatin1Char(' ');
        const QString createdAt = QStringLiteral("2024-03-05T14:07:09.%1").arg(count - i, 6, 10, QLatin1Char('0'));
        const bool image = i % 10 == 0;
        json.append(ClipboardItem(image ? QStringLiteral("/data/%1.png").arg(i) : text, createdAt,
            image ? ClipboardItem::kTypeImage : ClipboardItem::kTypeText, i % 13 == 0, {}, image ? text : QString(),
            image)
                        .toJsonString());
    }
    return json;
}

struct Window {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    ChannelRegistry channels;
    testing::FakeSystemClipboard clipboard;
    std::unique_ptr<AppState> state;
    bench::ScreenWindow window;
    HomeScreen *home = nullptr;

    explicit Window(int count)
    {
        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
        prefs->setStringList(prefkeys::kHistory, storedRecords(count)).waitForFinished();
        state = std::make_unique<AppState>(*prefs, channels, clipboard);
        state->maxUnpinned.write(count);
        QCoro::waitFor(state->historyStore().getData());
        home = window.show<HomeScreen>(*state);
    }
    ~Window()
    {
        window.close();
        state->flushStores();
        state.reset();
    }
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    SearchWidget *search() const { return home->findChild<SearchWidget *>(); }
    HistoryPage *page() const { return home->findChild<HistoryPage *>(); }
};

// CPU time of this (the UI) thread: what a keystroke costs the window,
// whatever else the machine runs meanwhile.
qint64 threadNs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

const QStringList kTyping { QStringLiteral("i"), QStringLiteral("in"), QStringLiteral("inv"), QStringLiteral("invo"),
    QStringLiteral("invoi"), QStringLiteral("invoic"), QStringLiteral("invoice"), QStringLiteral("invoic"),
    QStringLiteral("invoi"), QStringLiteral("invo"), QStringLiteral("inv"), QStringLiteral("in") };

void BM_SearchKeystrokeWithDropDown(benchmark::State &s)
{
    Window w(int(s.range(0)));
    QLineEdit *field = w.search()->field();
    field->setFocus();
    field->setText(QStringLiteral("warm")); // the texts lower-cased once
    Window::settle();
    int step = 0;
    double dropDownRows = 0;
    double gridRows = 0;
    // Where the time goes: the query and the view, the drop-down, the grid's rows.
    qint64 queryNs = 0, dropDownNs = 0, gridNs = 0;
    for (auto _ : s) {
        const qint64 start = threadNs();
        field->setText(kTyping.at(step++ % kTyping.size()));
        const qint64 queried = threadNs();
        w.search()->refreshDropDown();
        const qint64 listed = threadNs();
        Window::settle(); // the grid's rows follow in the next turn
        const qint64 end = threadNs();
        queryNs += queried - start;
        dropDownNs += listed - queried;
        gridNs += end - listed;
        s.SetIterationTime(double(end - start) / 1e9);
        dropDownRows += w.search()->suggestions().rowCount();
        gridRows += w.page()->model().rowCount();
    }
    const double n = double(qMax<qint64>(1, s.iterations())) * 1e6;
    s.counters["queryMs"] = double(queryNs) / n;
    s.counters["dropDownMs"] = double(dropDownNs) / n;
    s.counters["gridMs"] = double(gridNs) / n;
    s.counters["dropDownRows"] = benchmark::Counter(dropDownRows, benchmark::Counter::kAvgIterations);
    s.counters["gridRows"] = benchmark::Counter(gridRows, benchmark::Counter::kAvgIterations);
    s.counters["dropDownShown"] = w.search()->dropDown()->isVisible();
}
BENCHMARK(BM_SearchKeystrokeWithDropDown)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// A click on the next history view in the sidebar, until the grid holds its rows.
void BM_SwitchHistoryView(benchmark::State &s)
{
    Window w(int(s.range(0)));
    int step = 0;
    double rows = 0;
    for (auto _ : s) {
        const qint64 start = threadNs();
        navigateSidebar(*w.state, ++step % 4);
        Window::settle();
        s.SetIterationTime(double(threadNs() - start) / 1e9);
        rows += w.page()->model().rowCount();
    }
    s.counters["gridRows"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SwitchHistoryView)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
