#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "history/history_expiry.h"
#include "history/history_store.h"
#include "models/time_form.h"
#include "one_run.h"
#include "record_lists.h"
#include "settings/app_settings.h"
#include "settings/preference_keys.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// The cap's stored key, letter for letter.
const QString kMaxUnpinned = QStringLiteral("tavelo.maxUnpinned");

// A history store on a real SQLite file in a folder of its own, with the
// settings its cap comes from.
class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override { prefs = std::make_unique<PreferenceStore>(folder.path(QStringLiteral("prefs.sqlite"))); }

    // Stores a list as an earlier run would have left it, then loads the
    // settings and the list in the program's order.
    void seed(const ClipboardItems &items, std::optional<qint64> cap = std::nullopt)
    {
        prefs->setStringList(prefkeys::kHistory, jsonOf(items));
        if (cap)
            prefs->setInt(kMaxUnpinned, *cap);
        await(loadSettings(*prefs, settings));
        await(store().getData());
    }

    HistoryStore &store()
    {
        if (!ownedStore)
            ownedStore = std::make_unique<HistoryStore>(*prefs, settings.maxUnpinned);
        return *ownedStore;
    }

    QString image(const QString &stamp)
    {
        const QString path = folder.path(stamp + QStringLiteral(".png"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("png");
        return path;
    }

    std::optional<QStringList> storedList()
    {
        prefs->waitForIdle();
        const auto read = prefAs<QStringList>(prefs->value(prefkeys::kHistory).result());
        if (!read.present())
            return std::nullopt;
        return read.value;
    }

    // Stored texts once the pending write has happened.
    QStringList storedTextsAfterWrite()
    {
        EXPECT_TRUE(waitUntil([&] { return !store().hasPendingWrite(); }));
        return storedTexts();
    }

    QStringList storedTexts()
    {
        ClipboardItems items;
        for (const QString &json : storedList().value_or(QStringList()))
            items.append(*ClipboardItem::fromJsonString(json));
        return texts(items);
    }

    // Files go once the write that stores their records' removal is done.
    void waitForFileDeletions()
    {
        EXPECT_TRUE(waitUntil([&] { return !store().hasPendingWrite(); }));
        prefs->waitForIdle();
    }

    TempFolder folder;
    std::unique_ptr<PreferenceStore> prefs;
    AppSettings settings;
    std::unique_ptr<HistoryStore> ownedStore;
};

} // namespace

TEST_F(HistoryStoreTest, AddsTextsInFrontAndRefusesEmptyAndDuplicates)
{
    seed({});
    store().addTextItem(QStringLiteral("a"));
    store().addTextItem(QStringLiteral("  "));
    store().addTextItem(QString());
    store().addTextItem(QStringLiteral("b"));
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("b"), QStringLiteral("  "), QStringLiteral("a") }));
    EXPECT_EQ(store().read().first().type(), QStringLiteral("String"));

    // A duplicate anywhere in the list changes nothing and writes nothing.
    store().pinSingleItem(QStringLiteral("a"));
    ASSERT_TRUE(waitUntil([&] { return !store().hasPendingWrite(); }));
    const int writes = store().writesStarted();
    const ClipboardItems before = store().read();
    store().addTextItem(QStringLiteral("a"));
    store().addTextItem(QStringLiteral("b"));
    EXPECT_TRUE(store().read().isSharedWith(before));
    EXPECT_FALSE(store().hasPendingWrite());
    EXPECT_EQ(store().writesStarted(), writes);
}

TEST_F(HistoryStoreTest, ImageRecordsTakeTheirTimeFromTheFileName)
{
    seed({});
    const QString path = image(QStringLiteral("2024-03-05T14:07:09.123456"));
    store().addImageFromPath(path);
    store().addImageFromPath(path);
    ASSERT_EQ(store().read().size(), 1);
    EXPECT_EQ(store().read().first().type(), QStringLiteral("image"));
    EXPECT_EQ(store().read().first().createdAt(), QStringLiteral("2024-03-05T14:07:09.123456"));
    EXPECT_EQ(store().read().first().text(), path);
}

TEST_F(HistoryStoreTest, EvictsOldestUnpinnedBeyondTheCapAndDeletesTheirFiles)
{
    const QString d = image(QStringLiteral("2024-01-01T00:00:00.000"));
    const ClipboardItem dImage(d, QStringLiteral("2024-01-01T00:00:00.000"), ClipboardItem::kTypeImage);
    seed({ text(QStringLiteral("A")), text(QStringLiteral("B"), true), text(QStringLiteral("C")), dImage });
    settings.maxUnpinned.write(3); // below what a stored cap may be, to keep the case small
    EXPECT_EQ(store().maxUnpinned(), 3);
    EXPECT_EQ(store().read().size(), 4) << "a load does not evict";

    store().addTextItem(QStringLiteral("E"));
    EXPECT_EQ(texts(store().read()),
        (QStringList { QStringLiteral("E"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }));
    waitForFileDeletions();
    EXPECT_FALSE(QFile::exists(d));
}

TEST_F(HistoryStoreTest, CapChangesEvictAtOnceAndRaisingBringsNothingBack)
{
    seed({ text(QStringLiteral("1")), text(QStringLiteral("2"), true), text(QStringLiteral("3")),
        text(QStringLiteral("4")) });
    settings.maxUnpinned.write(1);
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    settings.maxUnpinned.write(10);
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
    store().pinSingleItem(QStringLiteral("2")); // unpinning does not evict
    settings.maxUnpinned.write(2);
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("1"), QStringLiteral("2") }));
}

TEST_F(HistoryStoreTest, PinAndTagOperations)
{
    seed({ text(QStringLiteral("a")), text(QStringLiteral("b"), true), text(QStringLiteral("c")) });
    const auto pins = [&] {
        QList<bool> out;
        for (const ClipboardItem &item : store().read())
            out.append(item.pinned());
        return out;
    };
    store().pinSingleItem(QStringLiteral("a"));
    EXPECT_EQ(pins(), (QList<bool> { true, true, false }));
    store().pinSingleItem(QStringLiteral("a"));
    EXPECT_EQ(pins(), (QList<bool> { false, true, false }));
    store().pinMany({ QStringLiteral("a"), QStringLiteral("b") }, true);
    EXPECT_EQ(pins(), (QList<bool> { true, true, false }));
    store().pinMany({ QStringLiteral("b"), QStringLiteral("c") }, false);
    EXPECT_EQ(pins(), (QList<bool> { true, false, false }));

    const QString t1 = QStringLiteral("work"), t2 = QStringLiteral("Home");
    store().toggleTag(QStringLiteral("a"), t1);
    store().toggleTag(QStringLiteral("a"), t2);
    EXPECT_EQ(store().read().at(0).tags(), (QStringList { t1, t2 }));
    store().toggleTag(QStringLiteral("a"), t1);
    EXPECT_EQ(store().read().at(0).tags(), (QStringList { t2 }));
    store().tagMany({ QStringLiteral("a"), QStringLiteral("c") }, t2);
    EXPECT_EQ(store().read().at(0).tags(), (QStringList { t2 }));
    EXPECT_EQ(store().read().at(2).tags(), (QStringList { t2 }));
    EXPECT_TRUE(store().read().at(1).tags().isEmpty());
}

// Removing one record or several deletes the files of the images among
// them, and only after the removal is stored: until the write, a record that
// is gone from memory still has its file, so a run that ends first leaves
// record and file together.
TEST_F(HistoryStoreTest, RemovingDeletesTheImageFilesOnceTheRemovalIsStored)
{
    const QString one = image(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString two = image(QStringLiteral("2024-01-01T00:00:02.000"));
    const QString kept = image(QStringLiteral("2024-01-01T00:00:03.000"));
    seed({ ClipboardItem(one, QStringLiteral("x"), ClipboardItem::kTypeImage),
        ClipboardItem(two, QStringLiteral("y"), ClipboardItem::kTypeImage),
        ClipboardItem(kept, QStringLiteral("z"), ClipboardItem::kTypeImage), text(QStringLiteral("t")) });
    store().setWriteTiming({ .delay = std::chrono::hours(1), .deadline = std::chrono::hours(1) });
    store().removeSingleItem(one);
    store().removeMany({ two, QStringLiteral("t") });
    EXPECT_EQ(texts(store().read()), QStringList { kept });
    prefs->waitForIdle();
    EXPECT_TRUE(QFile::exists(one) && QFile::exists(two)) << "no file goes before its record's removal is stored";
    EXPECT_EQ(storedTexts().size(), 4);
    EXPECT_EQ(store().filesAwaitingDeletion(), (QSet<QString> { one, two }));

    store().dispose(); // the write, at once
    prefs->waitForIdle();
    EXPECT_EQ(storedTexts(), QStringList { kept });
    EXPECT_FALSE(QFile::exists(one));
    EXPECT_FALSE(QFile::exists(two));
    EXPECT_TRUE(QFile::exists(kept));
    QCoreApplication::processEvents(); // the write's outcome
    EXPECT_TRUE(store().filesAwaitingDeletion().isEmpty());
}

// A steady stream of changes never holds a write back past the deadline of
// the oldest change not yet written; once written, the next change starts a
// deadline of its own. The deadline is counted on the store's clock, which
// the test steps (the debounce is an hour, so only the deadline writes).
TEST_F(HistoryStoreTest, TheWriteDeadlineCountsFromTheOldestUnwrittenChange)
{
    struct Case {
        const char *name;
        QList<int> changesAtMinute; // each a change, the clock set first
        bool writtenAtOnce; // after the last change
    };
    const Case cases[] = {
        { "one change", { 0 }, false },
        { "a change just before the deadline", { 0, 59 }, false },
        { "a change at the deadline", { 0, 60 }, true },
        { "changes all along, the last past the deadline", { 0, 20, 40, 61 }, true },
        { "a change after a write starts its own deadline", { 0, 60, 61, 100 }, false },
        { "and that deadline writes too", { 0, 60, 61, 121 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seed({});
        const auto start = std::chrono::steady_clock::now();
        std::chrono::minutes minute { 0 };
        store().setClock([&] { return start + minute; });
        store().setWriteTiming({ .delay = std::chrono::hours(1), .deadline = std::chrono::hours(1) });
        int n = 0;
        for (const int at : c.changesAtMinute) {
            minute = std::chrono::minutes(at);
            store().addTextItem(QString::number(++n));
            QCoreApplication::processEvents(); // a write due now starts
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(!store().hasPendingWrite(), c.writtenAtOnce);
        store().dispose();
        ownedStore.reset();
    }
}

TEST_F(HistoryStoreTest, ClearingByCategory)
{
    struct Case {
        QList<ItemsToDelete> choices;
        QStringList kept;
        QStringList filesDeleted;
    };
    using I = ItemsToDelete;
    // t = unpinned text, T = pinned text, i = unpinned image, I = pinned image
    const QList<Case> cases {
        { { I::text }, { QStringLiteral("T"), QStringLiteral("i"), QStringLiteral("I") }, {} },
        { { I::images }, { QStringLiteral("t"), QStringLiteral("T"), QStringLiteral("I") }, { QStringLiteral("i") } },
        { { I::text, I::images }, { QStringLiteral("T"), QStringLiteral("I") }, { QStringLiteral("i") } },
        { { I::text, I::pinned }, { QStringLiteral("i"), QStringLiteral("I") }, {} },
        { { I::pinned, I::images }, { QStringLiteral("t"), QStringLiteral("T") },
            { QStringLiteral("i"), QStringLiteral("I") } },
        { { I::text, I::images, I::pinned }, {}, { QStringLiteral("i"), QStringLiteral("I") } },
        { { I::pinned }, { QStringLiteral("t"), QStringLiteral("T"), QStringLiteral("i"), QStringLiteral("I") }, {} },
        { {}, { QStringLiteral("t"), QStringLiteral("T"), QStringLiteral("i"), QStringLiteral("I") }, {} },
    };
    for (const Case &c : cases) {
        ownedStore.reset();
        SetUp();
        const QString i = image(QStringLiteral("i"));
        const QString bigI = image(QStringLiteral("I"));
        seed({ text(QStringLiteral("t")), text(QStringLiteral("T"), true),
            ClipboardItem(i, QStringLiteral("i"), ClipboardItem::kTypeImage),
            ClipboardItem(bigI, QStringLiteral("I"), ClipboardItem::kTypeImage, true) });
        store().clearDataBasedOnUserSelection(c.choices);
        QStringList kept;
        for (const ClipboardItem &item : store().read())
            kept.append(item.isImage() ? item.createdAt() : item.text());
        EXPECT_EQ(kept, c.kept) << c.choices.size();
        waitForFileDeletions();
        for (const QString &name : { QStringLiteral("i"), QStringLiteral("I") })
            EXPECT_EQ(QFile::exists(folder.path(name + QStringLiteral(".png"))), !c.filesDeleted.contains(name))
                << name.toStdString();
    }
}

TEST_F(HistoryStoreTest, ClearAllLeavesAnEmptyStoredList)
{
    seed({ text(QStringLiteral("a"), true), text(QStringLiteral("b")) });
    store().clearAllData();
    EXPECT_TRUE(store().read().isEmpty());
    EXPECT_EQ(storedTextsAfterWrite(), QStringList());
    EXPECT_EQ(storedList(), QStringList());
}

TEST_F(HistoryStoreTest, OcrResultsMarkEveryMatchingImage)
{
    const QString path = image(QStringLiteral("p"));
    seed({ ClipboardItem(path, QStringLiteral("p"), ClipboardItem::kTypeImage), text(path + QStringLiteral("x")) });
    store().setOcrResult(path, QStringLiteral("found"));
    EXPECT_EQ(store().read().at(0).ocrText(), QStringLiteral("found"));
    EXPECT_TRUE(store().read().at(0).ocrDone());
    store().setOcrResult(path, std::nullopt);
    EXPECT_EQ(store().read().at(0).ocrText(), QString());
    EXPECT_TRUE(store().read().at(0).ocrDone());
    EXPECT_FALSE(store().read().at(1).ocrDone());

    const ClipboardItems before = store().read();
    store().setOcrResult(QStringLiteral("/nowhere.png"), QStringLiteral("x"));
    EXPECT_EQ(store().read(), before);
}

TEST_F(HistoryStoreTest, BurstOfChangesMakesOneWriteOfTheLastList)
{
    seed({});
    store().addTextItem(QStringLiteral("a"));
    QTest::qWait(100);
    store().addTextItem(QStringLiteral("b"));
    QTest::qWait(100);
    store().pinSingleItem(QStringLiteral("a"));
    EXPECT_EQ(store().writesStarted(), 0);
    EXPECT_EQ(storedTextsAfterWrite(), (QStringList { QStringLiteral("b"), QStringLiteral("a") }));
    EXPECT_EQ(store().writesStarted(), 1);
    EXPECT_TRUE(ClipboardItem::fromJsonString(storedList()->at(1))->pinned());
}

// A long list is read as raw bytes and parsed in slices on other threads:
// every text comes back exactly, in the stored order, the first of a
// repeated text wins wherever the repeat falls.
TEST_F(HistoryStoreTest, LongStoredListLoadsInOrderWithEveryTextExact)
{
    const QStringList samples { QStringLiteral("نص عربي"), QStringLiteral("emoji 😀 and é"),
        QStringLiteral("line\nbreak\ttab \"quoted\" \\ back"), QString(QChar(0x2028)), QStringLiteral("plain") };
    ClipboardItems items;
    for (int i = 0; i < 2500; ++i)
        items.append(ClipboardItem(QStringLiteral("%1 %2").arg(samples.at(i % samples.size())).arg(i),
            QStringLiteral("2024-03-05T14:07:09.%1").arg(2500 - i, 6, 10, QLatin1Char('0'))));
    QStringList stored = jsonOf(items);
    stored.insert(2100, stored.at(5)); // a repeat in a later slice
    prefs->setStringList(prefkeys::kHistory, stored);
    await(store().getData());
    EXPECT_EQ(store().read(), items);
}

TEST_F(HistoryStoreTest, StoredHistorySurvivesARestart)
{
    seed({});
    store().addTextItem(QStringLiteral("older"));
    store().addTextItem(QStringLiteral("newer"));
    store().setOcrResult(QStringLiteral("none"), std::nullopt);
    const ClipboardItems before = store().read();
    ownedStore.reset(); // dispose writes the pending list at once
    prefs = std::make_unique<PreferenceStore>(folder.path(QStringLiteral("prefs.sqlite")));
    await(store().getData());
    EXPECT_EQ(store().read(), before);
}

TEST_F(HistoryStoreTest, CapturesBeforeTheFirstLoadAreKeptAndNeverOverwriteIt)
{
    prefs->setStringList(prefkeys::kHistory, jsonOf({ text(QStringLiteral("s1")), text(QStringLiteral("s2")) }));
    store().addTextItem(QStringLiteral("early"));
    store().addTextItem(QStringLiteral("s1")); // not known yet: kept once, stored one wins
    QTest::qWait(HistoryStore::kWriteDelayMs + 200);
    EXPECT_EQ(store().writesStarted(), 0) << "no write may replace a history not read yet";
    EXPECT_EQ(storedList()->size(), 2);

    await(store().getData());
    EXPECT_EQ(
        texts(store().read()), (QStringList { QStringLiteral("early"), QStringLiteral("s1"), QStringLiteral("s2") }));
    EXPECT_EQ(
        storedTextsAfterWrite(), (QStringList { QStringLiteral("early"), QStringLiteral("s1"), QStringLiteral("s2") }));
}

// What is removed before the first load has finished is removed from what
// it brings too, image files included; records copied after the removal
// stay, even when an identical one was stored.
TEST_F(HistoryStoreTest, RemovalsBeforeTheFirstLoadApplyToTheStoredRecords)
{
    using I = ItemsToDelete;
    const struct {
        const char *name;
        std::function<void(HistoryStore &, const QString &image)> removeEarly;
        QStringList expected; // "image" stands for the image record
        bool imageFileKept;
    } cases[] = {
        { "everything, then s1 copied again",
            [](HistoryStore &s, const QString &) {
                s.clearDataBasedOnUserSelection({ I::text, I::images, I::pinned });
                s.addTextItem(QStringLiteral("s1"));
            },
            { QStringLiteral("s1") }, false },
        { "unpinned texts", [](HistoryStore &s, const QString &) { s.clearDataBasedOnUserSelection({ I::text }); },
            { QStringLiteral("s2"), QStringLiteral("image") }, true },
        { "the image alone", [](HistoryStore &s, const QString &image) { s.removeMany({ image }); },
            { QStringLiteral("early"), QStringLiteral("s1"), QStringLiteral("s2") }, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ownedStore.reset();
        SetUp();
        const QString image = this->image(QStringLiteral("2024-01-01T00:00:09.000"));
        prefs->setStringList(prefkeys::kHistory,
            jsonOf({ text(QStringLiteral("s1")), text(QStringLiteral("s2"), true),
                ClipboardItem(image, QStringLiteral("2024-01-01T00:00:09.000"), ClipboardItem::kTypeImage) }));
        store().addTextItem(QStringLiteral("early"));
        c.removeEarly(store(), image);
        await(store().getData());
        QStringList expected = c.expected;
        expected.replaceInStrings(QStringLiteral("image"), image);
        EXPECT_EQ(texts(store().read()), expected);
        EXPECT_EQ(storedTextsAfterWrite(), expected);
        waitForFileDeletions();
        EXPECT_EQ(QFile::exists(image), c.imageFileKept);
    }
}

TEST_F(HistoryStoreTest, LaterLoadsKeepUnwrittenRecords)
{
    seed({ text(QStringLiteral("stored")) });
    store().addTextItem(QStringLiteral("pending"));
    ASSERT_TRUE(store().hasPendingWrite());
    await(store().getData()); // the capture component starting again
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("pending"), QStringLiteral("stored") }));
    EXPECT_EQ(storedTextsAfterWrite(), (QStringList { QStringLiteral("pending"), QStringLiteral("stored") }));
}

TEST_F(HistoryStoreTest, DisposeBeforeTheLoadMergesInsteadOfReplacing)
{
    prefs->setStringList(prefkeys::kHistory, jsonOf({ text(QStringLiteral("stored")) }));
    store().addTextItem(QStringLiteral("new"));
    store().dispose();
    EXPECT_EQ(storedTexts(), (QStringList { QStringLiteral("new"), QStringLiteral("stored") }));
}

TEST_F(HistoryStoreTest, UnreadableRecordsAreSkippedAndTheStoredListKept)
{
    const QStringList raw { text(QStringLiteral("good1")).toJsonString(), QStringLiteral("{broken"),
        QStringLiteral(R"({"text":"x","createdAt":"c","pinned":"yes"})"),
        text(QStringLiteral("good2")).toJsonString() };
    prefs->setStringList(prefkeys::kHistory, raw);
    ::testing::internal::CaptureStderr();
    await(store().getData());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(texts(store().read()), (QStringList { QStringLiteral("good1"), QStringLiteral("good2") }));

    store().addTextItem(QStringLiteral("new"));
    EXPECT_EQ(storedTextsAfterWrite(),
        (QStringList { QStringLiteral("new"), QStringLiteral("good1"), QStringLiteral("good2") }));
    QStringList backups;
    for (const QString &key : prefs->keys().result())
        if (key.startsWith(prefkeys::kHistory + QStringLiteral(".unreadable.")))
            backups.append(key);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(prefs->value(backups.first()).result() == PrefValue(raw));
}

// A run started as the program starts one (AppRuntime): the settings loaders
// first, then the history's load, over a real preference file that an
// earlier run left with `count` unpinned texts (newest first) and a cap.
class HistoryStartTest : public ::testing::Test, protected OneRun {
protected:
    static QString nth(int i) { return QStringLiteral("text %1").arg(i); }

    void leaveEarlierRun(int count, qint64 cap)
    {
        ClipboardItems items;
        for (int i = 0; i < count; ++i)
            items.append(text(nth(i)));
        prefs.setStringList(prefkeys::kHistory, jsonOf(items));
        prefs.setInt(kMaxUnpinned, cap).waitForFinished();
    }

    // `whenHistoryLoaded` runs as soon as the history's load has finished.
    void startRun(bool settingsFirst = true, const std::function<void()> &whenHistoryLoaded = {})
    {
        std::optional<QCoro::Task<>> settings;
        if (settingsFirst)
            settings = loadSettings(prefs, state);
        await(store().getData());
        if (whenHistoryLoaded)
            whenHistoryLoaded();
        if (!settingsFirst)
            settings = loadSettings(prefs, state);
        await(std::move(*settings));
    }

    HistoryStore &store() { return state.historyStore(); }
};

TEST_F(HistoryStartTest, StoredCapBelowTheStoredHistoryEvictsOnceAtTheNextCopy)
{
    leaveEarlierRun(700, 600);
    startRun();
    EXPECT_EQ(store().maxUnpinned(), 600);
    EXPECT_EQ(store().read().size(), 700) << "a load does not evict";
    QTest::qWait(HistoryStore::kWriteDelayMs + 100);
    EXPECT_EQ(store().writesStarted(), 0) << "nothing is written at start";

    store().addTextItem(QStringLiteral("new"));
    ASSERT_EQ(store().read().size(), 600);
    EXPECT_EQ(store().read().first().text(), QStringLiteral("new"));
    EXPECT_EQ(store().read().last().text(), nth(598));
    store().addTextItem(QStringLiteral("newer"));
    EXPECT_EQ(store().read().size(), 600);
    EXPECT_EQ(store().read().last().text(), nth(597));
}

TEST_F(HistoryStartTest, StoredCapAboveTheDefaultKeepsMoreThanTheDefault)
{
    leaveEarlierRun(5500, 6000);
    startRun(true, [this] {
        EXPECT_EQ(store().maxUnpinned(), 6000);
        store().addTextItem(QStringLiteral("new")); // the first copy right after the load
    });
    ASSERT_EQ(store().read().size(), 5501);
    EXPECT_EQ(store().read().last().text(), nth(5499));
}

// Not the program's order: a cap that arrives after the history evicts at once.
// A stored cap beyond what the settings offer (a damaged key) is taken as the
// nearest end of the range: 20,000 keeps 10,000, never the smaller default.
TEST_F(HistoryStartTest, StoredCapBeyondTheRangeKeepsItsNearestEnd)
{
    leaveEarlierRun(6000, 20000);
    startRun();
    EXPECT_EQ(store().maxUnpinned(), 10000);
    store().addTextItem(QStringLiteral("new"));
    EXPECT_EQ(store().read().size(), 6001) << "nothing evicted";
}

TEST_F(HistoryStartTest, CapLoadedAfterTheHistoryEvictsAtOnce)
{
    leaveEarlierRun(700, 600);
    startRun(false);
    ASSERT_EQ(store().read().size(), 600);
    EXPECT_EQ(store().read().last().text(), nth(599));
    ASSERT_TRUE(waitUntil([&] { return !store().hasPendingWrite(); }));
    prefs.waitForIdle();
    EXPECT_EQ(prefAs<QStringList>(prefs.value(prefkeys::kHistory).result()).value.size(), 600);
}

// Unpinned entries older than the chosen age go, with their files: once the
// history has loaded, at each check while the program runs and when the age
// changes; pinned ones never, and "Never" (0 days) keeps everything.
TEST_F(HistoryStoreTest, UnpinnedEntriesOlderThanTheChosenAgeAreForgotten)
{
    auto now = std::chrono::system_clock::now();
    setClockForTesting([&now] { return now; });
    const auto restoreClock = qScopeGuard([] { setClockForTesting({}); });
    const auto daysAgo = [&](int days) { return timeForm(now - std::chrono::hours(24) * days); };
    const QString oldImage = image(daysAgo(10));
    prefs->setInt(QStringLiteral("tavelo.forgetUnpinnedAfterDays"), 7);
    HistoryExpiry expiry(store(), settings.forgetUnpinnedAfterDays);
    expiry.setCheckInterval(std::chrono::milliseconds(20));

    seed({ ClipboardItem(QStringLiteral("recent"), daysAgo(1)), ClipboardItem(QStringLiteral("old"), daysAgo(10)),
        ClipboardItem(oldImage, daysAgo(10), ClipboardItem::kTypeImage),
        ClipboardItem(QStringLiteral("pinned, old"), daysAgo(20)).withPinned(true) });
    const QStringList afterLoad { QStringLiteral("recent"), QStringLiteral("pinned, old") };
    EXPECT_TRUE(waitUntil([&] { return texts(store().read()) == afterLoad; })) << "once the load is told";
    EXPECT_EQ(storedTextsAfterWrite(), afterLoad);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(oldImage); }));

    now += std::chrono::hours(24 * 7); // "recent" is eight days old now
    EXPECT_TRUE(waitUntil([&] { return texts(store().read()) == QStringList { QStringLiteral("pinned, old") }; }));

    settings.forgetUnpinnedAfterDays.write(0);
    store().addTextRecord(ClipboardItem(QStringLiteral("ancient"), daysAgo(100)));
    ASSERT_EQ(texts(store().read()).size(), 2) << "kept while the age is Never";
    settings.forgetUnpinnedAfterDays.write(30);
    EXPECT_EQ(texts(store().read()), QStringList { QStringLiteral("pinned, old") });
    EXPECT_EQ(storedTextsAfterWrite(), QStringList { QStringLiteral("pinned, old") });
}
