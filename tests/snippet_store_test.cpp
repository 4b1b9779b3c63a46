/*
 * Runs a SnippetStore over a real preference file and compares its in-memory list with the stored
 * string list after adds, removals, loads and disposal. The first fixture replaces the clock with
 * a counter and can write the stored list without going through the store, so loaded and added
 * records can be told apart by text and time. Changes reach the file after a delay or at dispose,
 * and the delayed write also waits until getData has read the stored list, which is why several
 * tests await getData first. The last test reads through the app state's view instead, for sorting
 * and search.
 */
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "history/snippet_store.h"
#include "models/time_form.h"
#include "one_run.h"
#include "record_lists.h"
#include "settings/preference_keys.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// The second is padded to two digits, so 3 gives 2024-01-01T10:00:03.000. It must stay within 0 to
// 59 to form a valid time.
ClipboardItem snippet(const QString &text, int second)
{
    return ClipboardItem(text, QStringLiteral("2024-01-01T10:00:%1.000").arg(second, 2, 10, QLatin1Char('0')));
}

// A snippet store over a real preference file.
struct SnippetsFixture : ::testing::Test {
    // Each of the next members needs the one above it: file lies in folder, prefs opens file,
    // store is built on prefs. They are destroyed in reverse, so the folder goes last.
    TempFolder folder;
    QString file = folder.path(QStringLiteral("prefs.sqlite"));
    std::unique_ptr<PreferenceStore> prefs = std::make_unique<PreferenceStore>(file);
    std::unique_ptr<SnippetStore> store;
    int tick = 0;

    void SetUp() override
    {
        // Every reading moves the clock on by one second, so the first gives 1'700'000'001 and no
        // two are equal. Tests count readings to know which one stamped an item or a backup key.
        setClockForTesting(
            [this] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000 + ++tick)); });
        makeStore();
    }
    void TearDown() override
    {
        // Releasing the store disposes it, which happens while the test clock is still set. The
        // clock's lambda captures this fixture, so it has to be removed before the fixture is
        // gone.
        store.reset();
        setClockForTesting({});
    }

    // On a second call the new store is built before the old one is released, and its
    // writesStarted() counts from zero again.
    void makeStore() { store = std::make_unique<SnippetStore>(*prefs); }

    PrefRead<QStringList> stored(const QString &key = prefkeys::kSnippets)
    {
        // Work already queued is finished first, so a write that has merely started is seen by the
        // read below.
        prefs->waitForIdle();
        return prefAs<QStringList>(prefs->value(key).result());
    }

    void storeDirectly(const QStringList &list) { prefs->setStringList(prefkeys::kSnippets, list).waitForFinished(); }
};

} // namespace

TEST_F(SnippetsFixture, AddTrimsAndRefusesEmptyOrKnownTexts)
{
    struct Step {
        QString text;
        bool added;
    };
    // The steps share one store, so their order matters: the second "hello" is refused because the
    // first step stored it without its spaces. U+FEFF counts as white space here, although
    // QString::trimmed() would leave it in place.
    const QList<Step> steps {
        { QStringLiteral("  hello "), true },
        { QStringLiteral("hello"), false },
        { QStringLiteral("\thello\n"), false },
        { QStringLiteral("   "), false },
        { QString(), false },
        { QStringLiteral("\u00A0\u3000\uFEFF"), false },
        { QStringLiteral("Hello"), true }, // case counts
        { QStringLiteral(" two\n lines "), true },
    };
    for (const Step &step : steps)
        EXPECT_EQ(store->addSnippet(step.text), step.added) << step.text.toStdString();

    EXPECT_EQ(texts(store->read()), (QStringList { "two\n lines", "Hello", "hello" }));
    const ClipboardItem &newest = store->read().first();
    EXPECT_EQ(newest.type(), ClipboardItem::kTypeText);
    EXPECT_FALSE(newest.pinned());
    EXPECT_TRUE(newest.tags().isEmpty());
    // Three of the eight steps were accepted and the newest item carries the third reading of the
    // clock, so a refused text takes no reading.
    EXPECT_EQ(newest.createdAt(), timeForm(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'003))));
}

TEST_F(SnippetsFixture, ChangesLessThanTheDelayApartMakeOneWrite)
{
    // The load comes first because changes made before it are held back, which would distort the
    // delay measured below.
    await(store->getData());
    QElapsedTimer sinceLast;
    store->addSnippet(QStringLiteral("a"));
    store->addSnippet(QStringLiteral("b"));
    QTest::qWait(100);
    store->removeSnippet(QStringLiteral("a"));
    // Started after the last change, since each change restarts the wait. A delay counted from the
    // first add would end at least 100 ms sooner on this timer.
    sinceLast.start();
    ASSERT_TRUE(waitUntil([&] { return store->writesStarted() > 0; }));
    const qint64 delay = sinceLast.elapsed();

    EXPECT_EQ(store->writesStarted(), 1);
    EXPECT_GE(delay, PersistedItemList::kWriteDelayMs * 9 / 10); // coarse timers may fire up to 5% early
    EXPECT_EQ(stored().value, jsonOf(store->read()));
    // "a" was added and removed within one delay, so it reaches neither the final list nor the
    // file.
    EXPECT_EQ(texts(store->read()), QStringList { "b" });

    // Removing what is not there still writes.
    store->removeSnippet(QStringLiteral("absent"));
    ASSERT_TRUE(waitUntil([&] { return store->writesStarted() == 2; }));
    EXPECT_FALSE(store->hasPendingWrite());
}

TEST_F(SnippetsFixture, LoadKeepsSnippetsAddedBeforeItFinished)
{
    storeDirectly(jsonOf({ snippet(QStringLiteral("old 2"), 2), snippet(QStringLiteral("old 1"), 1) }));

    EXPECT_TRUE(store->addSnippet(QStringLiteral("new")));
    // Accepted because the store compares with what it holds so far, and the stored "old 1" has
    // not been read yet.
    EXPECT_TRUE(store->addSnippet(QStringLiteral("old 1"))); // not known yet: the load drops this copy
    // Nothing is written before the stored list has been read.
    QTest::qWait(PersistedItemList::kWriteDelayMs + 200);
    EXPECT_EQ(store->writesStarted(), 0);
    EXPECT_EQ(stored().value.size(), 2);

    await(store->getData());
    // The early "new" goes ahead of the stored records, while "old 1" stays in its stored place at
    // the end.
    EXPECT_EQ(texts(store->read()), (QStringList { "new", "old 2", "old 1" }));
    // Comparing the whole item shows which copy survived: the stored one with its 2024 time, not
    // the one stamped by the test clock.
    EXPECT_EQ(store->read().at(2), snippet(QStringLiteral("old 1"), 1));
    ASSERT_TRUE(waitUntil([&] { return store->writesStarted() == 1; }));
    EXPECT_EQ(stored().value, jsonOf(store->read()));

    // Loading again in the same run changes nothing, whatever the file holds.
    storeDirectly({});
    await(store->getData());
    EXPECT_EQ(texts(store->read()), (QStringList { "new", "old 2", "old 1" }));
}

TEST_F(SnippetsFixture, AbsentKeyLeavesTheListAndWritesNothing)
{
    store->addSnippet(QStringLiteral("early"));
    await(store->getData());
    EXPECT_EQ(texts(store->read()), QStringList { "early" });
    ASSERT_TRUE(waitUntil([&] { return store->writesStarted() == 1; })); // the early snippet, now that it is safe

    // A second store on the same preferences finds the key present this time, so both the absent
    // and the present case are covered.
    makeStore();
    await(store->getData());
    EXPECT_EQ(texts(store->read()), QStringList { "early" });
    QTest::qWait(PersistedItemList::kWriteDelayMs + 200);
    EXPECT_EQ(store->writesStarted(), 0); // a load alone writes nothing
}

TEST_F(SnippetsFixture, UnreadableRecordsAreSkippedAndTheStoredListKept)
{
    // Of these five records, the second is not JSON, the third lacks a time and the fifth repeats
    // the text of the first. That leaves the records at index 0 and 3, and of the two "good 1" the
    // earlier in the list wins, with second 03.
    const QStringList original {
        snippet(QStringLiteral("good 1"), 3).toJsonString(), QStringLiteral("{not json"),
        QStringLiteral(R"({"text":"no time"})"), snippet(QStringLiteral("good 2"), 2).toJsonString(),
        snippet(QStringLiteral("good 1"), 1).toJsonString(), // the same text again
    };
    storeDirectly(original);

    await(store->getData());
    EXPECT_EQ(texts(store->read()), (QStringList { "good 1", "good 2" }));
    EXPECT_EQ(store->read().first().createdAt(), QStringLiteral("2024-01-01T10:00:03.000"));

    // The list as found is kept aside before anything replaces it.
    const auto keys = prefs->keys().result();
    // filter() matches by substring, so the plain snippets key is left out and just the keys with
    // the suffix remain.
    const QStringList backups = keys.filter(prefkeys::kSnippets + QStringLiteral(".unreadable."));
    ASSERT_EQ(backups.size(), 1);
    // Named after the moment of the load (the first reading of the clock).
    EXPECT_EQ(backups.first(),
        QStringLiteral("tavelo.snippets.v1.unreadable.")
            + timeForm(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'001))));
    EXPECT_EQ(stored(backups.first()).value, original);
    // The load wrote back the readable records, byte for byte, once the
    // original was kept.
    EXPECT_EQ(stored().value, (QStringList { original.at(0), original.at(3) }));
    // The write-back made by the load is not included in this count, so the add below brings it to
    // 1.
    EXPECT_EQ(store->writesStarted(), 0);

    store->addSnippet(QStringLiteral("next"));
    ASSERT_TRUE(waitUntil([&] { return store->writesStarted() == 1; }));
    EXPECT_EQ(texts(store->read()), (QStringList { "next", "good 1", "good 2" }));
    EXPECT_EQ(stored().value, jsonOf(store->read()));
    // A later ordinary write replaces the main key and leaves the backup as it was.
    EXPECT_EQ(stored(backups.first()).value, original);
}

TEST_F(SnippetsFixture, SnippetsSurviveANewRunAndDisposeWritesAtOnce)
{
    await(store->getData());
    store->addSnippet(QStringLiteral("first"));
    store->addSnippet(QStringLiteral("second"));
    // A copy, because the store it came from is released before the comparison.
    const ClipboardItems written = store->read();
    store->dispose();
    // Checked without waiting: dispose starts the pending write itself instead of leaving it to
    // the delay.
    EXPECT_EQ(store->writesStarted(), 1);
    EXPECT_FALSE(store->hasPendingWrite());
    // The store was built on *prefs, so it has to go before prefs does.
    store.reset();
    prefs.reset(); // closes the file

    prefs = std::make_unique<PreferenceStore>(file);
    makeStore();
    await(store->getData());
    // Whole items are compared, so their times must survive the trip through the file as well as
    // their texts.
    EXPECT_EQ(store->read(), written);
}

TEST_F(SnippetsFixture, DisposeBeforeTheLoadMergesWithTheStoredList)
{
    storeDirectly(jsonOf({ snippet(QStringLiteral("kept"), 1) }));
    // No getData comes before the release, so the store still has an unsaved text and has not yet
    // seen "kept". Writing its own list alone would lose the stored record.
    store->addSnippet(QStringLiteral("unsaved"));
    store.reset(); // releasing the store disposes it

    makeStore();
    await(store->getData());
    EXPECT_EQ(texts(store->read()), (QStringList { "unsaved", "kept" }));
}

namespace {

struct SnippetsViewFixture : ::testing::Test, OneRun {

    // Read through the view, which sorts and filters, and not from the store's own list.
    QStringList viewTexts() { return texts(state.snippetsView().read()); }
};

} // namespace

TEST_F(SnippetsViewFixture, NewestFirstAndSearchedWithoutFallback)
{
    // Stored out of time order; the view sorts by createdAt.
    prefs.setStringList(prefkeys::kSnippets,
        jsonOf({ snippet(QStringLiteral("say hello"), 1), snippet(QStringLiteral("Bye"), 3),
            snippet(QStringLiteral("HELLO there"), 2) }));
    await(state.snippetStore().getData());
    EXPECT_EQ(viewTexts(), (QStringList { "Bye", "HELLO there", "say hello" }));

    state.searchQuery.write(QStringLiteral("Hello"));
    // The search ignores case, and the matches keep their order by time: second 2 before second 1.
    EXPECT_EQ(viewTexts(), (QStringList { "HELLO there", "say hello" }));

    state.searchQuery.write(QStringLiteral("nothing like it"));
    // A query without matches gives an empty list; it does not fall back to the full one.
    EXPECT_TRUE(viewTexts().isEmpty());

    state.searchQuery.write(QString());
    state.snippetStore().addSnippet(QStringLiteral("newest"));
    EXPECT_EQ(viewTexts().first(), QStringLiteral("newest"));

    // The store's pending write is carried out when the run's stores are flushed.
    state.flushStores();
    EXPECT_FALSE(state.snippetStore().hasPendingWrite());
    // Flushing starts the write, and this waits for it to finish before the file is read: three
    // stored snippets plus "newest" make four.
    prefs.waitForIdle();
    EXPECT_EQ(prefAs<QStringList>(prefs.value(prefkeys::kSnippets).result()).value.size(), 4);
}
