/*
 * Drives the OCR queue against a fake recognition host and checks what ends up in the history, in
 * the progress cell and in the host's call log. A test adds image entries, sets how the host
 * answers, enqueues the paths and waits for the run to end, then looks the entries up again by
 * path. Queue, history, flag and progress are reached through one state object, so a test can
 * switch the flag off in mid-run. The parameterised suite covers hosts that cannot recognise at
 * all.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "capture/ocr_queue.h"
#include "capture_test_support.h"
#include "history/history_store.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

using Progress = std::optional<OcrProgress>;

// A history with image entries on a real preference file, a fake host, and
// every value the progress cell takes.
class OcrQueueTest : public ::testing::Test {
protected:
    // The history is loaded before a test adds to it. Listening by itself records nothing:
    // WithTheFlagOffNothingIsQueued relies on the list staying empty until the queue publishes.
    void SetUp() override
    {
        await(store().getData());
        progressLog = std::make_unique<Subscription>(
            app.state.ocrProgress.listen([this](const Progress &p) { progress.append(p); }));
    }

    HistoryStore &store() { return app.state.historyStore(); }
    OcrQueue &queue() { return app.state.ocrQueue(); }

    // Adds an image entry whose file exists; returns its path.
    QString addImage(const QString &stamp)
    {
        const QString path = app.folder.path(stamp + QStringLiteral(".png"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("png");
        store().addImageFromPath(path);
        return path;
    }

    // Returns a copy of the entry whose text is the path, so a test has to call it again after a
    // run to see new results. Without a match it is empty and must not be dereferenced.
    std::optional<ClipboardItem> record(const QString &path)
    {
        for (const ClipboardItem &item : app.state.historyStore().read())
            if (item.text() == path)
                return item;
        return std::nullopt;
    }

    // Both parts count: the queue has stopped and the progress cell is back to no value. It also
    // holds before anything is queued, so waiting on it makes sense only after enqueue, which
    // starts the run at once.
    bool idle() { return !queue().draining() && !app.state.ocrProgress.read().has_value(); }

    // Declaration order matters: host needs the channels of app, and the subscription is destroyed
    // first, before the list its callback appends to and the state it listens on.
    CaptureRun app;
    FakePasteboardHost host { app.channels };
    QList<Progress> progress;
    std::unique_ptr<Subscription> progressLog;
};

TEST_F(OcrQueueTest, RecognisesOneAtATimeWithProgressAndStoresEachResult)
{
    const QString a = addImage(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString b = addImage(QStringLiteral("2024-01-01T00:00:02.000"));
    const QString c = addImage(QStringLiteral("2024-01-01T00:00:03.000"));
    host.replyDelayMs = 30;

    queue().enqueue(a);
    queue().enqueue(b);
    queue().enqueue(c);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));

    // The totals match finished plus waiting images, without the one in recognition. a gives 0 + 1
    // and is taken at once; b gives 0 + 1 again and c gives 0 + 2. After a, 1 done and 2 waiting
    // make 3, and the total stays 3 until the closing empty value.
    const QList<Progress> expected { OcrProgress { 0, 1 }, OcrProgress { 0, 1 }, OcrProgress { 0, 2 },
        OcrProgress { 1, 3 }, OcrProgress { 2, 3 }, OcrProgress { 3, 3 }, std::nullopt };
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(host.recognised, (QStringList { a, b, c }));
    EXPECT_EQ(host.maxOutstanding, 1);
    for (qsizetype i = 1; i < host.callTimesMs.size(); ++i) // the pause after each (coarse timers may be 5% early)
        EXPECT_GE(host.callTimesMs[i] - host.callTimesMs[i - 1], 140 + host.replyDelayMs);
    for (const QString &path : { a, b, c }) {
        ASSERT_TRUE(record(path));
        EXPECT_TRUE(record(path)->ocrDone());
        EXPECT_EQ(record(path)->ocrText(), QStringLiteral("words in ") + path.section(QLatin1Char('/'), -1));
    }
}

TEST_F(OcrQueueTest, AWaitingPathIsNotQueuedTwiceButTheOneInRecognitionIs)
{
    const QString a = addImage(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString b = addImage(QStringLiteral("2024-01-01T00:00:02.000"));
    host.replyDelayMs = 50;

    queue().enqueue(a); // taken at once
    queue().enqueue(b);
    queue().enqueue(b);
    EXPECT_EQ(queue().pending(), QStringList { b });
    // Duplicates are looked for among the waiting paths alone. a has already left that list, so it
    // is added behind b and the host sees it twice.
    queue().enqueue(a); // being recognised: waits again
    EXPECT_EQ(queue().pending(), (QStringList { b, a }));
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));
    EXPECT_EQ(host.recognised, (QStringList { a, b, a }));
}

TEST_F(OcrQueueTest, SwitchingTheFlagOffStopsBeforeTheNextImageAndDropsTheRest)
{
    const QString a = addImage(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString b = addImage(QStringLiteral("2024-01-01T00:00:02.000"));
    const QString c = addImage(QStringLiteral("2024-01-01T00:00:03.000"));
    // The host turns the flag off during its first call, when a has been taken and can no longer
    // be dropped.
    host.onRecognise = [&](const QString &) { app.state.ocrEnabledFlag.write(false); };

    queue().enqueue(a);
    queue().enqueue(b);
    queue().enqueue(c);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));

    EXPECT_EQ(host.recognised, QStringList { a });
    EXPECT_TRUE(record(a)->ocrDone()); // the answer in flight is still stored
    EXPECT_FALSE(record(b)->ocrDone());
    EXPECT_FALSE(record(c)->ocrDone());
    EXPECT_TRUE(queue().pending().isEmpty());

    queue().enqueue(b); // flag off: ignored
    EXPECT_TRUE(queue().pending().isEmpty());
    EXPECT_FALSE(queue().draining());
    EXPECT_EQ(progress.last(), std::nullopt);
}

TEST_F(OcrQueueTest, ErrorRepliesAndNullCountAsProcessedWithoutText)
{
    const QString bad = addImage(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString none = addImage(QStringLiteral("2024-01-01T00:00:02.000"));
    const QString good = addImage(QStringLiteral("2024-01-01T00:00:03.000"));
    host.recognise = [&](const QString &path) {
        if (path == bad)
            return ChannelResult::failure(QStringLiteral("BAD_IMAGE"), QStringLiteral("unreadable: ") + path);
        if (path == none)
            return ChannelResult::success(QVariant());
        return ChannelResult::success(QStringLiteral("hello"));
    };

    for (const QString &path : { bad, none, good })
        queue().enqueue(path);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));

    for (const QString &path : { bad, none }) {
        EXPECT_TRUE(record(path)->ocrDone()) << path.toStdString();
        EXPECT_EQ(record(path)->ocrText(), QString());
    }
    EXPECT_TRUE(record(good)->ocrDone());
    EXPECT_EQ(record(good)->ocrText(), QStringLiteral("hello"));
}

// Which error replies settle an image for good: one that cannot be decoded is
// done without text; one that could not be read this time (memory, a size
// limit) is asked again after the others, and, refused again, is done without
// text rather than queued at every start; the run goes on.
TEST_F(OcrQueueTest, ErrorRepliesSettleTheImageAndOneNotReadThisTimeIsAskedOnceMore)
{
    // One image's script: the host fails with each code in replies in turn and answers with text
    // from then on. asked is the number of calls expected, so a third call after two
    // RESOURCE_LIMIT replies would be noticed.
    struct Case {
        QStringList replies; // error codes in turn; then text
        bool done;
        QString text;
        int asked;
    };
    const Case cases[] = {
        { { QStringLiteral("BAD_IMAGE") }, true, QString(), 1 },
        { { QStringLiteral("VISION_ERROR") }, true, QString(), 1 },
        { { QStringLiteral("RESOURCE_LIMIT"), QStringLiteral("RESOURCE_LIMIT") }, true, QString(), 2 },
        { { QStringLiteral("RESOURCE_LIMIT") }, true, QStringLiteral("read at last"), 2 },
    };
    // QMap sorts by path, and the stamps run from 01 to 04 in one folder, so keys() gives the
    // images in the order of the cases.
    QMap<QString, Case> byPath;
    int second = 0;
    for (const Case &c : cases)
        byPath.insert(addImage(QStringLiteral("2024-01-01T00:00:%1.000").arg(++second, 2, 10, QLatin1Char('0'))), c);
    const QString after = addImage(QStringLiteral("2024-01-01T00:00:59.000"));
    QMap<QString, int> asked;
    host.recognise = [&](const QString &path) {
        // A new path starts at 0, so turn is the number of earlier calls. In the last case turn 0
        // gives RESOURCE_LIMIT, and turn 1 is past its single code and gives "read at last".
        const int turn = asked[path]++;
        if (byPath.contains(path) && turn < byPath.value(path).replies.size())
            return ChannelResult::failure(byPath.value(path).replies.at(turn), QStringLiteral("about ") + path);
        return ChannelResult::success(byPath.contains(path) ? byPath.value(path).text : QStringLiteral("later text"));
    };

    for (const QString &path : byPath.keys())
        queue().enqueue(path);
    queue().enqueue(after);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));

    for (auto it = byPath.cbegin(); it != byPath.cend(); ++it) {
        SCOPED_TRACE(it->replies.join(QLatin1Char(' ')).toStdString());
        ASSERT_TRUE(record(it.key()));
        EXPECT_EQ(record(it.key())->ocrDone(), it->done);
        EXPECT_EQ(record(it.key())->ocrText(), it->text);
        EXPECT_EQ(asked.value(it.key()), it->asked);
    }
    EXPECT_TRUE(record(after)->ocrDone());
    EXPECT_EQ(record(after)->ocrText(), QStringLiteral("later text"));
    // The four cases are each asked once before it, so its index is 4; both RESOURCE_LIMIT images
    // get their second call only behind it.
    EXPECT_EQ(host.recognised.indexOf(after), int(byPath.size())) << "asked again only after the others";
}

TEST_F(OcrQueueTest, AnAnswerThatIsNotTextLeavesTheEntryForLaterAndTheRunGoesOn)
{
    const QString odd = addImage(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString good = addImage(QStringLiteral("2024-01-01T00:00:02.000"));
    host.recognise = [&](const QString &path) {
        // A number is a successful reply but no text. Unlike a null value, which settles the image
        // without text, it leaves the entry not done.
        return path == odd ? ChannelResult::success(42) : ChannelResult::success(QStringLiteral("ok"));
    };

    queue().enqueue(odd);
    queue().enqueue(good);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));

    EXPECT_FALSE(record(odd)->ocrDone());
    EXPECT_TRUE(record(good)->ocrDone());
}

TEST_F(OcrQueueTest, WithTheFlagOffNothingIsQueued)
{
    app.state.ocrEnabledFlag.write(false);
    queue().enqueue(addImage(QStringLiteral("2024-01-01T00:00:01.000")));
    EXPECT_TRUE(queue().pending().isEmpty());
    EXPECT_FALSE(queue().draining());
    EXPECT_TRUE(progress.isEmpty());
    QTest::qWait(50);
    EXPECT_TRUE(host.recognised.isEmpty());
}

// Without recognition in the host, or with an engine that cannot be loaded
// (a missing module, no language data), the run ends at the first answer and
// the queue takes nothing more for the rest of the run; the images stay
// unprocessed, and the next start's queue asks again.
enum class Missing { NoHandler, NotImplementedReply, EngineUnavailable };

class MissingRecognitionTest : public OcrQueueTest, public ::testing::WithParamInterface<Missing> { };

TEST_P(MissingRecognitionTest, StopsTheRunAndLeavesTheImagesForTheNextStart)
{
    switch (GetParam()) {
    case Missing::NoHandler:
        // Takes the fake host off its channel, so calls do not reach it and its log stays empty;
        // install() below puts it back.
        app.channels.removeHandler(channels::kPasteboard);
        break;
    case Missing::NotImplementedReply:
        host.recognise = [](const QString &) { return ChannelResult::notImplemented(); };
        break;
    case Missing::EngineUnavailable:
        host.recognise = [](const QString &) {
            return ChannelResult::failure(
                QStringLiteral("ENGINE_UNAVAILABLE"), QStringLiteral("Tesseract couldn't load the languages"));
        };
        break;
    }
    const QString a = addImage(QStringLiteral("2024-01-01T00:00:01.000"));
    const QString b = addImage(QStringLiteral("2024-01-01T00:00:02.000"));

    queue().enqueue(a);
    queue().enqueue(b);
    ASSERT_TRUE(waitUntil([&] { return idle(); }, 20000));
    EXPECT_TRUE(queue().unsupported());
    EXPECT_FALSE(record(a)->ocrDone());
    EXPECT_FALSE(record(b)->ocrDone());
    // One call and not two, because the first answer ends the run before b is asked about.
    EXPECT_EQ(host.recognised.size(), GetParam() == Missing::NoHandler ? 0 : 1);

    const qsizetype seen = progress.size();
    queue().enqueue(addImage(QStringLiteral("2024-01-01T00:00:03.000")));
    EXPECT_TRUE(queue().pending().isEmpty());
    EXPECT_FALSE(queue().draining());
    EXPECT_EQ(progress.size(), seen);

    // The installation repaired, the next start recognises them.
    if (GetParam() == Missing::NoHandler)
        host.install();
    host.recognise = [](const QString &) { return ChannelResult::success(QStringLiteral("found")); };
    // The refusal is remembered by the queue object and not by the shared state, so a second queue
    // over the same state asks again. Its own draining() is waited for, since idle() looks at the
    // first queue.
    OcrQueue nextStart(app.state);
    nextStart.enqueue(a);
    nextStart.enqueue(b);
    ASSERT_TRUE(waitUntil([&] { return !nextStart.draining(); }, 20000));
    EXPECT_EQ(record(a)->ocrText(), QStringLiteral("found"));
    EXPECT_TRUE(record(b)->ocrDone());
}

// The lambda names the cases, so a failure shows NoHandler or the like instead of an index.
INSTANTIATE_TEST_SUITE_P(HostWithout, MissingRecognitionTest,
    ::testing::Values(Missing::NoHandler, Missing::NotImplementedReply, Missing::EngineUnavailable),
    [](const auto &info) {
        switch (info.param) {
        case Missing::NoHandler:
            return "NoHandler";
        case Missing::NotImplementedReply:
            return "NotImplementedReply";
        case Missing::EngineUnavailable:
            return "EngineUnavailable";
        }
        return "";
    });

} // namespace
