// The history view at 10,000 and 100,000 records of 100 to 500 characters:
// one search keystroke (historyView recomputed for a new query), and
// for comparison the first search after the list changed and a sort change.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <random>

#include "capture/app_state.h"
#include "core/method_channel.h"
#include "core/system_clipboard.h"
#include "fake_system_clipboard.h"
#include "history/history_store.h"
#include "settings/preference_keys.h"

using namespace tavelo;

namespace {

// Mixed-case words, some beyond ASCII unless `asciiOnly`; one record in ten
// an image with recognised text; some pinned and tagged.
ClipboardItems typicalRecords(int count, bool asciiOnly)
{
    static const QStringList words {
        QStringLiteral("Lorem"),
        QStringLiteral("ipsum"),
        QStringLiteral("dolor"),
        QStringLiteral("SIT"),
        QStringLiteral("amet,"),
        QStringLiteral("https://example.org/path?q=1"),
        QStringLiteral("Straße"),
        QStringLiteral("Ärger"),
        QStringLiteral("naïve"),
        QStringLiteral("const"),
        QStringLiteral("int"),
        QStringLiteral("main()"),
        QStringLiteral("{"),
        QStringLiteral("}"),
        QStringLiteral("return"),
        QStringLiteral("Invoice"),
        QStringLiteral("#42"),
        QStringLiteral("μ"),
        QStringLiteral("\n"),
    };
    std::mt19937 random(42);
    ClipboardItems items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int length = 100 + int(random() % 401);
        QString text = QStringLiteral("record %1 ").arg(i);
        while (text.size() < length)
            if (const QString &word = words.at(int(random() % words.size())); !asciiOnly || QtPrivate::isAscii(word))
                text += word + QLatin1Char(' ');
        text.truncate(length);
        const QString createdAt = QStringLiteral("2024-03-05T14:07:09.%1").arg(count - i, 6, 10, QLatin1Char('0'));
        const QStringList tags = i % 7 == 0 ? QStringList { QStringLiteral("work") } : QStringList {};
        if (i % 10 == 0)
            items.append(ClipboardItem(QStringLiteral("/data/%1.png").arg(createdAt), createdAt,
                ClipboardItem::kTypeImage, i % 20 == 0, tags, text, true));
        else
            items.append(ClipboardItem(text, createdAt, ClipboardItem::kTypeText, i % 13 == 0, tags));
    }
    return items;
}

struct Fixture {
    QTemporaryDir dir;
    PreferenceStore prefs { dir.filePath(QStringLiteral("prefs.sqlite")) };
    ChannelRegistry channels;
    testing::FakeSystemClipboard clipboard;
    AppState app { prefs, channels, clipboard };

    explicit Fixture(int count, bool asciiOnly = false)
    {
        QStringList json;
        for (const ClipboardItem &item : typicalRecords(count, asciiOnly))
            json.append(item.toJsonString());
        app.maxUnpinned.write(count); // the cap keeps every record
        prefs.setStringList(prefkeys::kHistory, json).waitForFinished();
        QCoro::waitFor(app.historyStore().getData());
        app.historyView(); // made once, as the grid would
    }
};

// Typing a word and deleting it again: every step is a new query.
const QStringList kTyping { QStringLiteral("i"), QStringLiteral("in"), QStringLiteral("inv"), QStringLiteral("invo"),
    QStringLiteral("invoi"), QStringLiteral("invoic"), QStringLiteral("invoice"), QStringLiteral("invoic"),
    QStringLiteral("invoi"), QStringLiteral("invo"), QStringLiteral("inv"), QStringLiteral("in") };

void BM_SearchKeystroke(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)), state.range(1) != 0);
    fixture.app.sortOrder.write(SortBy::newest);
    fixture.app.searchQuery.write(QStringLiteral("warm")); // lower-cases the texts once
    qsizetype shown = 0;
    int step = 0;
    for (auto _ : state) {
        fixture.app.searchQuery.write(kTyping.at(step++ % kTyping.size()));
        shown += fixture.app.historyView().read().size();
    }
    state.counters["shown"] = benchmark::Counter(double(shown), benchmark::Counter::kAvgIterations);
}
// Second argument: 1 for texts of ASCII alone (searched without a copy).
BENCHMARK(BM_SearchKeystroke)->ArgsProduct({ { 10'000, 100'000 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

// A query nobody matches: every record is tested and the view falls back.
void BM_SearchKeystrokeNoMatch(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)), state.range(1) != 0);
    fixture.app.searchQuery.write(QStringLiteral("warm"));
    int step = 0;
    for (auto _ : state)
        fixture.app.searchQuery.write(QStringLiteral("zq%1").arg(step++ % 2));
}
BENCHMARK(BM_SearchKeystrokeNoMatch)->ArgsProduct({ { 10'000, 100'000 }, { 0, 1 } })->Unit(benchmark::kMillisecond);

// A change of the store while a search is shown (pinning one record): the
// order and the lower-cased texts are brought up to date, then searched.
void BM_StoreChangeWhileSearching(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    fixture.app.searchQuery.write(QStringLiteral("invoice"));
    const QString pinned = fixture.app.historyStore().read().at(1).text();
    for (auto _ : state)
        fixture.app.historyStore().pinSingleItem(pinned);
}
BENCHMARK(BM_StoreChangeWhileSearching)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Switching the sort order (newest <-> oldest) without a search.
void BM_SortChange(benchmark::State &state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    int step = 0;
    for (auto _ : state)
        fixture.app.sortOrder.write(step++ % 2 ? SortBy::newest : SortBy::oldest);
}
BENCHMARK(BM_SortChange)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
