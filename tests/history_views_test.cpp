#include <gtest/gtest.h>

#include "history/history_store.h"
#include "models/time_form.h"
#include "one_run.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// One run's cells over a real (empty) preference file.
struct HistoryViewsFixture : ::testing::Test, OneRun {
    int tick = 0;

    void SetUp() override
    {
        // Every record one second newer than the one before.
        setClockForTesting(
            [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + ++tick)); });
    }
    void TearDown() override { setClockForTesting({}); }

    HistoryStore &store() { return state.historyStore(); }

    QStringList viewTexts()
    {
        QStringList out;
        for (const ClipboardItem &item : state.historyView().read())
            out.append(item.text());
        return out;
    }
};

} // namespace

TEST_F(HistoryViewsFixture, ViewFollowsTheStoreAndEveryViewSetting)
{
    store().addTextItem(QStringLiteral("one"));
    store().addTextItem(QStringLiteral("Two"));
    store().addImageFromPath(folder.path(QStringLiteral("2020-01-01T10:00:00.000.png")));
    EXPECT_EQ(viewTexts().size(), 3);
    const QString image = folder.path(QStringLiteral("2020-01-01T10:00:00.000.png"));

    int notified = 0;
    Subscription watching = state.historyView().watch([&](const ClipboardItems &) { ++notified; });

    store().addTextItem(QStringLiteral("three"));
    EXPECT_EQ(viewTexts(), (QStringList { "three", "Two", "one", image })); // newest by createdAt

    state.sortOrder.write(SortBy::oldest);
    EXPECT_EQ(viewTexts(), (QStringList { image, "one", "Two", "three" }));

    state.historyFilter.write(SortBy::text);
    EXPECT_EQ(viewTexts(), (QStringList { "one", "Two", "three" }));

    store().toggleTag(QStringLiteral("Two"), QStringLiteral("t"));
    state.selectedTag.write(QStringLiteral("t"));
    EXPECT_EQ(viewTexts(), (QStringList { "Two" }));

    state.selectedTag.write(std::nullopt);
    state.searchQuery.write(QStringLiteral("T"));
    EXPECT_EQ(viewTexts(), (QStringList { "Two", "three" }));
    state.searchQuery.write(QStringLiteral("TW"));
    EXPECT_EQ(viewTexts(), (QStringList { "Two" }));
    state.searchQuery.write(QStringLiteral("TWx"));
    EXPECT_EQ(viewTexts(), (QStringList { "one", "Two", "three" })); // no match: the view as it was

    // Each change above that altered the visible list told the watchers once.
    EXPECT_EQ(notified, 9);

    // A change that leaves the visible list as it was tells nobody.
    state.searchQuery.write(QStringLiteral("TWxy"));
    EXPECT_EQ(notified, 9);
}

TEST_F(HistoryViewsFixture, CountsWatchersHearOnlyOfChangedNumbers)
{
    store().addTextItem(QStringLiteral("a"));
    store().addTextItem(QStringLiteral("b"));
    store().addImageFromPath(folder.path(QStringLiteral("2020-01-01T10:00:00.000.png")));
    EXPECT_EQ(state.sidebarCounts().read(), (SidebarCounts { 3, 1, 0, 2 }));

    std::vector<SidebarCounts> heard;
    Subscription watching = state.sidebarCounts().watch([&](const SidebarCounts &c) { heard.push_back(c); });

    store().pinSingleItem(QStringLiteral("a"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), (SidebarCounts { 3, 1, 1, 2 }));

    store().toggleTag(QStringLiteral("a"), QStringLiteral("x"));
    store().setOcrResult(folder.path(QStringLiteral("2020-01-01T10:00:00.000.png")), QStringLiteral("words"));
    EXPECT_EQ(heard.size(), 1u);

    store().addTextItem(QStringLiteral("c"));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard.back(), (SidebarCounts { 4, 1, 1, 3 }));

    store().clearAllData();
    EXPECT_EQ(heard.back(), SidebarCounts {});
}

TEST_F(HistoryViewsFixture, TagCountsFollowTagChanges)
{
    store().addTextItem(QStringLiteral("1"));
    store().addTextItem(QStringLiteral("2"));
    EXPECT_TRUE(state.tagCounts().read().isEmpty());

    store().toggleTag(QStringLiteral("1"), QStringLiteral("b"));
    store().toggleTag(QStringLiteral("1"), QStringLiteral("a"));
    store().toggleTag(QStringLiteral("2"), QStringLiteral("a"));
    EXPECT_EQ(state.tagCounts().read(), (TagCounts { { 2, QStringLiteral("a") }, { 1, QStringLiteral("b") } }));

    store().removeSingleItem(QStringLiteral("1"));
    EXPECT_EQ(state.tagCounts().read(), (TagCounts { { 1, QStringLiteral("a") } }));
}

// The search's outcome follows every run of the view, also the runs that
// leave the view as it was: a longer query that still finds the same
// records, or still finds nothing.
TEST_F(HistoryViewsFixture, SearchOutcomeFollowsTheQueryAndTheView)
{
    store().addTextItem(QStringLiteral("apple pie"));
    store().addTextItem(QStringLiteral("Apple tart"));
    store().addTextItem(QStringLiteral("plum"));
    auto outcome = [this] {
        const HistorySearch &s = state.historySearch().read();
        return std::tuple(s.query, s.searched, s.matches, s.foundNothing());
    };
    const struct {
        QString query;
        std::tuple<QString, int, int, bool> expected;
    } steps[] = {
        { QString(), { QString(), 0, 0, false } },
        { QStringLiteral("APP"), { QStringLiteral("APP"), 3, 2, false } },
        { QStringLiteral("APPL"), { QStringLiteral("APPL"), 3, 2, false } }, // the same two records
        { QStringLiteral("apple t"), { QStringLiteral("apple t"), 3, 1, false } },
        { QStringLiteral("kiwi"), { QStringLiteral("kiwi"), 3, 0, true } },
        { QStringLiteral("kiwis"), { QStringLiteral("kiwis"), 3, 0, true } }, // the view stays as it was
        { QString(), { QString(), 0, 0, false } },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.query.toStdString());
        state.searchQuery.write(step.query);
        EXPECT_EQ(outcome(), step.expected);
    }

    // The store changes under a search: a new record that matches.
    state.searchQuery.write(QStringLiteral("kiwi"));
    store().addTextItem(QStringLiteral("kiwi"));
    EXPECT_EQ(outcome(), std::tuple(QStringLiteral("kiwi"), 4, 1, false));

    // A view without records has nothing to search: no outcome to tell.
    state.historyFilter.write(SortBy::pinned);
    EXPECT_EQ(outcome(), std::tuple(QStringLiteral("kiwi"), 0, 0, false));
}
