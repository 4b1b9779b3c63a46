// The history grid with 10,000 entries in a 1280 x 800 window: painting one
// full viewport (cards with their action rows, one row hovered), scrolling
// by one screen, a new copy reaching the rows, a bulk delete of 1,000
// selected entries until the grid shows the rest, and the resident memory
// after scrolling through 10,000 texts and 300 images.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <memory>

#include "capture/app_state.h"
#include "core/method_channel.h"
#include "core/preference_store.h"
#include "core/system_clipboard.h"
#include "fake_system_clipboard.h"
#include "history/history_store.h"
#include "process_memory.h"
#include "screen_window.h"
#include "settings/preference_keys.h"
#include "ui/history/bulk_actions.h"
#include "ui/history/decoded_image_cache.h"
#include "ui/history/history_card_delegate.h"
#include "ui/history/history_grid_view.h"
#include "ui/history/history_list_model.h"
#include "ui/history/history_page.h"

using namespace tavelo;

namespace {

QString entryText(int i)
{
    switch (i % 6) {
    case 0:
        return QStringLiteral("https://www.example.com/articles/%1?ref=bench").arg(i);
    case 1:
        return QStringLiteral("#%1").arg(QString::number((i * 1531) & 0xFFFFFF, 16).rightJustified(6, '0'));
    case 2:
        return QStringLiteral("for (int i = 0; i < %1; ++i) {\n    total += values[i];\n}\nreturn total;").arg(i);
    case 3:
        return QStringLiteral("Entry %1: the quick brown fox jumps over the lazy dog, again and again, until the "
                              "card can show no more of it and the text fades out at the bottom edge of its body. "
                              "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor.")
            .arg(i);
    case 4:
        return QStringLiteral("person%1@example.org").arg(i);
    default:
        return QStringLiteral("Short note number %1").arg(i);
    }
}

// One run's state with a stored history, and the history screen in a window.
struct Grid {
    QTemporaryDir dir;
    std::unique_ptr<PreferenceStore> prefs;
    ChannelRegistry channels;
    testing::FakeSystemClipboard clipboard;
    std::unique_ptr<AppState> state;
    bench::ScreenWindow window;
    HistoryPage *page = nullptr;

    Grid(int texts, int images, QSize size = QSize(1280, 800))
    {
        prefs = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.sqlite")));
        QStringList stored;
        const int total = texts + images;
        int imageCount = 0;
        for (int i = 0; i < total; ++i) {
            const QString createdAt = QStringLiteral("2024-01-01T00:00:00.000")
                                          .replace(11, 8,
                                              QStringLiteral("%1:%2:%3")
                                                  .arg((total - i) / 3600 % 24, 2, 10, QLatin1Char('0'))
                                                  .arg((total - i) / 60 % 60, 2, 10, QLatin1Char('0'))
                                                  .arg((total - i) % 60, 2, 10, QLatin1Char('0')));
            if (imageCount < images && i % qMax(1, total / qMax(1, images)) == 0) {
                const QString path = dir.filePath(QStringLiteral("img%1.png").arg(imageCount));
                QImage image(1200, 800, QImage::Format_RGB32);
                image.fill(QColor::fromHsv(imageCount * 37 % 360, 150, 220));
                QPainter(&image).fillRect(100, 100, 600, 300, Qt::darkBlue);
                image.save(path, "PNG");
                stored.append(ClipboardItem(path, createdAt, ClipboardItem::kTypeImage).toJsonString());
                ++imageCount;
            } else {
                stored.append(ClipboardItem(entryText(i), createdAt, ClipboardItem::kTypeText, i % 11 == 0,
                    i % 5 == 0 ? QStringList { QStringLiteral("work") } : QStringList {})
                                  .toJsonString());
            }
        }
        prefs->setStringList(prefkeys::kHistory, stored).waitForFinished();
        state = std::make_unique<AppState>(*prefs, channels, clipboard);
        state->maxUnpinned.write(100000); // keep all of them
        QCoro::waitFor(state->historyStore().getData());

        page = window.show<HistoryPage>(*state, size);
    }
    ~Grid()
    {
        window.close();
        state.reset();
    }

    HistoryGridView &grid() { return *page->grid(); }
    void paint(QImage &target) { grid().viewport()->render(&target); }
};

// Made on first use; destroyed in main, before the application object.
std::unique_ptr<Grid> g_textGrid;

Grid &textGrid()
{
    if (!g_textGrid)
        g_textGrid = std::make_unique<Grid>(10000, 0);
    return *g_textGrid;
}

void BM_PaintFullViewport(benchmark::State &s)
{
    Grid &g = textGrid();
    QImage target(g.grid().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    g.grid().verticalScrollBar()->setValue(0);
    // The pointer over the copy button of the first card: its highlight is drawn too.
    g.page->card().setHovered(0, CardPart::copyButton);
    g.paint(target); // the text layouts of these cards are made once
    for (auto _ : s)
        g.paint(target);
    s.counters["cards"] = g.grid().columns() * (g.grid().viewport()->height() / g.grid().cellSize().height() + 1);
    s.counters["rows"] = g.page->model().rowCount();
}
BENCHMARK(BM_PaintFullViewport)->Unit(benchmark::kMillisecond);

// One card of each kind, drawn into an image of its cell.
void BM_PaintOneCard(benchmark::State &s)
{
    Grid &g = textGrid();
    const ClipboardItem record = g.page->model().itemAt(int(s.range(0)));
    const QSize cell = g.grid().cellSize();
    QImage target(cell, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : s) {
        QPainter p(&target);
        g.page->card().paintCard(&p, QRectF(QPointF(0, 0), QSizeF(cell)), record, true);
    }
    s.SetLabel(record.text().left(20).toStdString());
}
BENCHMARK(BM_PaintOneCard)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// Each step scrolls one screen further to cards never drawn before, and paints.
void BM_ScrollOneScreen(benchmark::State &s)
{
    Grid &g = textGrid();
    QImage target(g.grid().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = g.grid().verticalScrollBar();
    int value = 0;
    for (auto _ : s) {
        value += g.grid().viewport()->height();
        if (value > bar->maximum())
            value = 0;
        bar->setValue(value);
        g.paint(target);
    }
    s.counters["maximum"] = bar->maximum();
}
BENCHMARK(BM_ScrollOneScreen)->Unit(benchmark::kMillisecond);

// A new copy at the front of 10,000: one row inserted, the rest kept.
void BM_NewCopyReachesTheRows(benchmark::State &s)
{
    Grid &g = textGrid();
    const ClipboardItems base = g.page->model().items();
    int n = 0;
    for (auto _ : s) {
        ClipboardItems next = base;
        next.prepend(ClipboardItem(QStringLiteral("new copy %1").arg(n++), QStringLiteral("2025-01-01T00:00:00.000")));
        g.page->model().setItems(next);
        benchmark::DoNotOptimize(g.page->model().rowCount());
        s.PauseTiming();
        g.page->model().setItems(base);
        s.ResumeTiming();
    }
    s.counters["reset"] = g.page->model().lastUpdate().reset;
}
BENCHMARK(BM_NewCopyReachesTheRows)->Unit(benchmark::kMillisecond);

// 1,000 of 10,000 entries selected (every tenth, none pinned), then the bulk
// bar's delete: one store update, the toast, the selection cleared and the
// grid's rows following, all on the UI thread.
void BM_BulkDeleteThousand(benchmark::State &s)
{
    for (auto _ : s) {
        s.PauseTiming();
        auto g = std::make_unique<Grid>(10000, 0);
        QSet<RecordKey> selection;
        int i = 0;
        for (const ClipboardItem &item : g->state->historyStore().read())
            if (!item.pinned() && i++ % 9 == 0 && selection.size() < 1000)
                selection.insert(item.key());
        g->state->selectedItems.write(selection);
        const qsizetype remaining = g->state->historyStore().read().size() - selection.size();
        s.ResumeTiming();
        requestBulkDelete(g->page, *g->state);
        while (g->page->model().rowCount() != remaining)
            QCoreApplication::processEvents();
        s.PauseTiming();
        g.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_BulkDeleteThousand)->Unit(benchmark::kMillisecond)->Iterations(5);

// 10,000 texts and 300 images, every screen painted and every image decoded.
void BM_ResidentAfterScrollingThroughAll(benchmark::State &s)
{
    for (auto _ : s) {
        Grid g(10000, 300);
        QImage target(g.grid().viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        QScrollBar *bar = g.grid().verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += g.grid().viewport()->height()) {
            bar->setValue(value);
            g.paint(target);
            g.page->images().waitForIdle();
            g.paint(target);
        }
        s.counters["residentMiB"] = double(residentKiB()) / 1024.0;
        s.counters["imageCacheMiB"] = double(g.page->images().usedBytes()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_ResidentAfterScrollingThroughAll)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_textGrid.reset(); // its widgets need the application object
    return 0;
}
