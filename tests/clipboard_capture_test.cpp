#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "capture/clipboard_capture.h"
#include "capture/ocr_queue.h"
#include "capture_test_support.h"
#include "history/history_store.h"
#include "history/snippet_store.h"
#include "models/png_check.h"
#include "models/time_form.h"
#include "png_bytes.h"
#include "settings/preference_keys.h"
#include "settings/setting.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// A whole 1 x 1 PNG as an owner might offer it; capture must keep it byte for byte.
const QByteArray kPng = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c49444154789c63f8cfc000"
    "0003010100c9fe92ef0000000049454e44ae426082");

TEST_F(CaptureTest, ACopiedTextIsRecordedUnchanged)
{
    start();
    EXPECT_EQ(copy(QStringLiteral("  hello\r\n")), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("  hello\r\n") });
    EXPECT_EQ(store().read().first().type(), ClipboardItem::kTypeText);
    EXPECT_EQ(host.concealedCalls, 1);
}

TEST_F(CaptureTest, ACopiedImageIsWrittenAsOfferedAndNamedAfterItsEntry)
{
    start();
    EXPECT_EQ(copy(std::nullopt, kPng), CaptureOutcome::ImageRecorded);

    ASSERT_EQ(store().read().size(), 1);
    const ClipboardItem item = store().read().first();
    EXPECT_EQ(item.type(), ClipboardItem::kTypeImage);
    EXPECT_EQ(item.createdAt(), QStringLiteral("2024-03-05T14:07:09.123"));
    EXPECT_EQ(item.text(), QDir(imageFolder).absoluteFilePath(item.createdAt() + QStringLiteral(".png")));
    QFile file(item.text());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPng);
    EXPECT_EQ(imageFiles().size(), 1); // no temporary file left behind
    EXPECT_TRUE(waitUntil([&] { return host.recognised == QStringList { item.text() }; }));
}

TEST_F(CaptureTest, TheSameImageTwiceMakesTwoEntries)
{
    start();
    copy(std::nullopt, kPng);
    copy(std::nullopt, kPng);
    EXPECT_EQ(store().read().size(), 2);
    EXPECT_EQ(imageFiles().size(), 2);
}

// Changes that record nothing, and why.
struct NothingRecorded {
    const char *name;
    std::function<void(CaptureTest &)> arrange;
    std::optional<QString> text;
    std::optional<QByteArray> png;
    CaptureOutcome outcome;
    int concealedCalls;
};

void PrintTo(const NothingRecorded &c, std::ostream *os)
{
    *os << c.name;
}

class NothingRecordedTest : public CaptureTest, public ::testing::WithParamInterface<NothingRecorded> { };

TEST_P(NothingRecordedTest, LeavesHistoryAndFolderAlone)
{
    const NothingRecorded &c = GetParam();
    start();
    c.arrange(*this);
    EXPECT_EQ(copy(c.text, c.png), c.outcome);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_TRUE(imageFiles().isEmpty());
    EXPECT_EQ(host.concealedCalls, c.concealedCalls);
}

const auto kNothing = [](CaptureTest &) {};
const auto kCaptureOff = [](CaptureTest &t) { t.app.state.captureEnabled.write(false); };
const auto kConcealed = [](CaptureTest &t) { t.host.concealed = [] { return ChannelResult::success(true); }; };
const auto kCheckFails = [](CaptureTest &t) {
    t.host.concealed = [] { return ChannelResult::failure(QStringLiteral("BROKEN"), QStringLiteral("no")); };
};
const auto kUnwritableFolder = [](CaptureTest &t) {
    // A folder below a regular file can be made by nobody, root included.
    QFile blocker(t.app.folder.path(QStringLiteral("blocker")));
    blocker.open(QIODevice::WriteOnly);
    qputenv("TAVELO_DATA_DIR", t.app.folder.path(QStringLiteral("blocker/images")).toLocal8Bit());
};

INSTANTIATE_TEST_SUITE_P(Capture, NothingRecordedTest,
    ::testing::Values(NothingRecorded { "CaptureOffText", kCaptureOff, QStringLiteral("secret"), std::nullopt,
                          CaptureOutcome::CaptureOff, 0 },
        NothingRecorded { "CaptureOffImage", kCaptureOff, std::nullopt, kPng, CaptureOutcome::CaptureOff, 0 },
        NothingRecorded {
            "ConcealedText", kConcealed, QStringLiteral("password"), std::nullopt, CaptureOutcome::Concealed, 1 },
        NothingRecorded { "ConcealedImage", kConcealed, std::nullopt, kPng, CaptureOutcome::Concealed, 1 },
        NothingRecorded {
            "CheckFails", kCheckFails, QStringLiteral("text"), std::nullopt, CaptureOutcome::CheckFailed, 1 },
        NothingRecorded {
            "EmptyTextDoesNotFallBackToTheImage", kNothing, QString(), kPng, CaptureOutcome::TextHandedToStore, 1 },
        NothingRecorded { "NothingOffered", kNothing, std::nullopt, std::nullopt, CaptureOutcome::NoContent, 1 },
        NothingRecorded { "UnwritableFolder", kUnwritableFolder, std::nullopt, kPng, CaptureOutcome::WriteFailed, 1 },
        // Offered as "image/png" but not a whole PNG file.
        NothingRecorded { "RandomBytes", kNothing, std::nullopt, QByteArray("\x13\x37 not an image at all"),
            CaptureOutcome::InvalidImage, 1 },
        NothingRecorded {
            "TruncatedPng", kNothing, std::nullopt, kPng.left(kPng.size() - 20), CaptureOutcome::InvalidImage, 1 },
        NothingRecorded { "ZeroBytes", kNothing, std::nullopt, QByteArray(), CaptureOutcome::InvalidImage, 1 },
        // Whole chunks around image data that does not decode: its card would stay blank.
        NothingRecorded { "PngWhoseImageDataDoesNotDecode", kNothing, std::nullopt,
            pngFile({ pngHeader(2, 2, 8, 2), pngChunk("IDAT", QByteArray("\x78\x9c\xff\xff\xff\xff", 6)) }),
            CaptureOutcome::InvalidImage, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// The host judges the clip that was read, by the formats and marker values
// of that same snapshot.
TEST_F(CaptureTest, TheConcealedCheckIsAskedAboutTheClipAsRead)
{
    start();
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    ClipboardSnapshot clip;
    clip.formats = QStringList { QStringLiteral("text/plain"), hint };
    clip.markers.insert(hint, QByteArray("secret"));
    clip.text = QStringLiteral("hunter2");
    host.concealed = [] { return ChannelResult::success(true); };
    const qsizetype before = handled->size();
    app.clipboard.offer(clip);
    ASSERT_TRUE(waitUntil([&] { return handled->size() > before; }));
    EXPECT_EQ(handled->last().at(0).value<CaptureOutcome>(), CaptureOutcome::Concealed);
    EXPECT_EQ(host.lastConcealedArguments.value(QStringLiteral("formats")).toStringList(), clip.formats);
    EXPECT_EQ(host.lastConcealedArguments.value(QStringLiteral("markers")).toMap(),
        (QVariantMap { { hint, QByteArray("secret") } }));
    EXPECT_TRUE(texts().isEmpty());
}

// A clip its owner did not hand over in time records nothing and keeps its
// place: the clips before and after it are recorded in order.
TEST_F(CaptureTest, AnUnreadableClipRecordsNothingAndKeepsTheOrder)
{
    start();
    host.holdConcealedReplies = true;
    ClipboardSnapshot unreadable;
    unreadable.unreadable = QStringLiteral("its owner did not send TARGETS in time");
    app.clipboard.offer(QStringLiteral("before"));
    app.clipboard.offer(unreadable);
    app.clipboard.offer(QStringLiteral("after"));
    ASSERT_TRUE(waitUntil([&] { return host.heldConcealed.size() == 2; })); // none for the unreadable clip
    EXPECT_TRUE(handled->isEmpty());
    host.heldConcealed[1].success(false);
    host.heldConcealed[0].success(false);
    ASSERT_TRUE(waitUntil([&] { return handled->size() == 3; }));
    EXPECT_EQ(handled->at(1).at(0).value<CaptureOutcome>(), CaptureOutcome::Unreadable);
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("after"), QStringLiteral("before") }));
}

// A clip dropped for a reason the user can act on is told in a toast, once
// for a run of drops of one kind from one program; any other clip ends the
// run. Clips left out on purpose, and rarer failures, are only logged.
TEST_F(CaptureTest, DroppedClipsAreToldOnceASpell)
{
    using Problem = ClipboardSnapshot::ReadProblem;
    const auto unreadable = [](Problem problem, const QString &program) {
        ClipboardSnapshot clip;
        clip.unreadable = QStringLiteral("as the reader says it");
        clip.readProblem = problem;
        clip.ownerProgram = program;
        return clip;
    };
    const auto badImage = [](const QString &program) {
        ClipboardSnapshot clip;
        clip.formats = QStringList { QStringLiteral("image/png") };
        clip.png = QByteArray("not a PNG");
        clip.ownerProgram = program;
        return clip;
    };
    const auto text = [](const QString &words) {
        ClipboardSnapshot clip;
        clip.formats = QStringList { QStringLiteral("text/plain") };
        clip.text = words;
        return clip;
    };
    const QString hung = QStringLiteral("A clip from gimp was not recorded: the program did not answer in 3 s");
    const QString large
        = QStringLiteral("A clip from another program was not recorded: it is larger than the size limit");
    const QString image = QStringLiteral("A clip from krita was not recorded: its image could not be read");
    struct Case {
        const char *name;
        QList<ClipboardSnapshot> clips;
        QStringList toasts;
    };
    const QList<Case> cases {
        { "a hung owner, three clips in a row",
            { unreadable(Problem::NoAnswer, QStringLiteral("gimp")),
                unreadable(Problem::NoAnswer, QStringLiteral("gimp")),
                unreadable(Problem::NoAnswer, QStringLiteral("gimp")) },
            { hung } },
        { "a recorded clip ends the spell",
            { unreadable(Problem::NoAnswer, QStringLiteral("gimp")), text(QStringLiteral("fine")),
                unreadable(Problem::NoAnswer, QStringLiteral("gimp")) },
            { hung, hung } },
        { "another kind starts a spell of its own",
            { unreadable(Problem::NoAnswer, QStringLiteral("gimp")), unreadable(Problem::TooLarge, QString()),
                unreadable(Problem::TooLarge, QString()) },
            { hung, large } },
        { "an image that cannot be read, twice",
            { badImage(QStringLiteral("krita")), badImage(QStringLiteral("krita")) }, { image } },
        { "too slow for the whole clip", { unreadable(Problem::TooSlow, QStringLiteral("gimp")) },
            { QStringLiteral("A clip from gimp was not recorded: the program took more than 30 s to send it") } },
        { "other failures are logged only", { unreadable(Problem::Other, QStringLiteral("gimp")) }, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        app.toasts.shown.clear();
        for (const ClipboardSnapshot &clip : c.clips) {
            const qsizetype before = handled->size();
            app.clipboard.offer(clip);
            ASSERT_TRUE(waitUntil([&] { return handled->size() > before; }));
        }
        EXPECT_EQ(app.toasts.shown, c.toasts);
        EXPECT_TRUE(imageFiles().isEmpty());
    }
}

// Capture tells the reader to leave clips' data unread while it is off. A
// change seen then arrives without data and is not recorded, even when
// capture is back on by the time it arrives; a clip whose formats mark it
// concealed arrives without data and counts as concealed even when the host
// cannot answer.
TEST_F(CaptureTest, ClipsLeftUnreadByTheReaderAreNotRecorded)
{
    start();
    EXPECT_EQ(copy(QStringLiteral("first")), CaptureOutcome::TextHandedToStore); // the settings are read
    app.state.captureEnabled.write(false);
    EXPECT_FALSE(app.clipboard.fetching);
    app.state.captureEnabled.write(true);
    EXPECT_TRUE(app.clipboard.fetching);

    ClipboardSnapshot whilePaused;
    whilePaused.withheld = ClipboardSnapshot::Withheld::WhilePaused;
    qsizetype before = handled->size();
    app.clipboard.offer(whilePaused);
    ASSERT_TRUE(waitUntil([&] { return handled->size() > before; }));
    EXPECT_EQ(handled->last().at(0).value<CaptureOutcome>(), CaptureOutcome::CaptureOff);
    EXPECT_EQ(host.concealedCalls, 1);

    ClipboardSnapshot secret;
    secret.formats = QStringList { QStringLiteral("text/plain"), QStringLiteral("org.nspasteboard.ConcealedType") };
    secret.withheld = ClipboardSnapshot::Withheld::Concealed;
    host.concealed = [] { return ChannelResult::notImplemented(); };
    before = handled->size();
    app.clipboard.offer(secret);
    ASSERT_TRUE(waitUntil([&] { return handled->size() > before; }));
    EXPECT_EQ(handled->last().at(0).value<CaptureOutcome>(), CaptureOutcome::Concealed);
    EXPECT_EQ(host.concealedCalls, 2); // still asked about the clip as read
    EXPECT_EQ(texts(), QStringList { QStringLiteral("first") });
}

TEST_F(CaptureTest, TextWinsOverAnImage)
{
    start();
    EXPECT_EQ(copy(QStringLiteral("caption"), kPng), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("caption") });
    EXPECT_TRUE(imageFiles().isEmpty());
}

// Answers that count as "not concealed": capture keeps working without the host.
class NotConcealedTest : public CaptureTest, public ::testing::WithParamInterface<int> { };

TEST_P(NotConcealedTest, Records)
{
    start();
    switch (GetParam()) {
    case 0:
        app.channels.removeHandler(channels::kPasteboard);
        break;
    case 1:
        host.concealed = [] { return ChannelResult::notImplemented(); };
        break;
    case 2:
        host.concealed = [] { return ChannelResult::success(QVariant()); };
        break;
    }
    EXPECT_EQ(copy(QStringLiteral("kept")), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("kept") });
}

INSTANTIATE_TEST_SUITE_P(Capture, NotConcealedTest, ::testing::Values(0, 1, 2), [](const auto &info) {
    return std::string(info.param == 0 ? "NoHandler" : info.param == 1 ? "NotImplementedReply" : "NullAnswer");
});

TEST_F(CaptureTest, AFailedCheckDoesNotStopTheNextChange)
{
    start();
    host.concealed = [] { return ChannelResult::failure(QStringLiteral("BROKEN"), QStringLiteral("no")); };
    EXPECT_EQ(copy(QStringLiteral("lost")), CaptureOutcome::CheckFailed);
    host.concealed = [] { return ChannelResult::success(false); };
    EXPECT_EQ(copy(QStringLiteral("next")), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("next") });
}

TEST_F(CaptureTest, AnExistingImageFileIsNeverReplaced)
{
    setClockForTesting([] { return localTime(14, 7, 9, 123); });
    start();
    QDir().mkpath(imageFolder);
    QFile existing(QDir(imageFolder).filePath(QStringLiteral("2024-03-05T14:07:09.123.png")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("older image");
    existing.close();

    EXPECT_EQ(copy(std::nullopt, kPng), CaptureOutcome::WriteFailed);
    EXPECT_TRUE(texts().isEmpty());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("older image"));
}

// Each clip is read when its change is reported and recorded in the order of
// the changes, whatever order the host's answers come in.
TEST_F(CaptureTest, ClipsAreReadAtOnceAndRecordedInTheOrderOfTheChanges)
{
    start();
    host.holdConcealedReplies = true;
    app.clipboard.offer(QStringLiteral("first"));
    app.clipboard.offer(std::nullopt, kPng);
    app.clipboard.offer(QStringLiteral("third"));
    app.clipboard.offer(QStringLiteral("gone before any answer"));
    app.clipboard.offeredText = QStringLiteral("never reported");
    ASSERT_TRUE(waitUntil([&] { return host.heldConcealed.size() == 4; }));

    // Answer from the last to the first.
    host.heldConcealed[3].success(true);
    host.heldConcealed[2].success(false);
    host.heldConcealed[1].success(false);
    QTest::qWait(50);
    EXPECT_TRUE(texts().isEmpty()); // the first clip holds the line
    host.heldConcealed[0].success(false);
    ASSERT_TRUE(waitUntil([&] { return handled->size() == 4; }));

    ASSERT_EQ(store().read().size(), 3);
    EXPECT_EQ(store().read()[0].text(), QStringLiteral("third"));
    EXPECT_TRUE(store().read()[1].isImage());
    EXPECT_EQ(store().read()[2].text(), QStringLiteral("first"));
}

// A long text is made into its record on the thread pool while the line of
// clips waits: it is recorded whole, in its place, and once.
TEST_F(CaptureTest, ALongTextIsRecordedWholeInItsPlace)
{
    start();
    const QString longText = QString(400'000, QLatin1Char('a')) + QStringLiteral(" \u00E9 end");
    app.clipboard.offer(longText);
    app.clipboard.offer(QStringLiteral("short, after it"));
    app.clipboard.offer(longText); // copied back: known already
    ASSERT_TRUE(waitUntil([&] { return handled->size() == 3; }));
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("short, after it"), longText }));
}

TEST_F(CaptureTest, StartLoadsBothStoresAndStopEndsListening)
{
    app.prefs.setStringList(prefkeys::kHistory,
        { ClipboardItem(QStringLiteral("stored"), QStringLiteral("2024-01-01T00:00:00.000")).toJsonString() });
    app.prefs.setStringList(prefkeys::kSnippets,
        { ClipboardItem(QStringLiteral("snip"), QStringLiteral("2024-01-01T00:00:00.000")).toJsonString() });
    start();
    EXPECT_TRUE(waitUntil([&] { return app.state.snippetStore().loaded(); }));
    EXPECT_EQ(texts(), QStringList { QStringLiteral("stored") });
    EXPECT_EQ(app.state.snippetStore().read().size(), 1);

    capture->dispose();
    EXPECT_FALSE(capture->listening());
    app.clipboard.offer(QStringLiteral("after stop"));
    QTest::qWait(50);
    EXPECT_EQ(host.concealedCalls, 0);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("stored") });
}

// The backfill, a while after the start (2 s in the program, shortened
// here), queues every image not yet recognised.
class BackfillTest : public CaptureTest {
protected:
    static constexpr std::chrono::milliseconds kDelay { 100 };
    ClipboardCapture &start() { return CaptureTest::start(kDelay); }
    // Until the backfill's moment has passed (and it has run, if it runs).
    void waitForBackfillMoment()
    {
        ASSERT_TRUE(waitUntil([&] { return !capture->backfillScheduled(); }));
        QCoreApplication::processEvents();
    }

    void seedHistory()
    {
        const auto image = [&](const QString &stamp, bool done) {
            return ClipboardItem(app.folder.path(stamp + QStringLiteral(".png")), stamp, ClipboardItem::kTypeImage,
                false, {}, QString(), done);
        };
        const ClipboardItems items { image(QStringLiteral("2024-01-01T00:00:03.000"), false),
            ClipboardItem(QStringLiteral("text"), QStringLiteral("2024-01-01T00:00:02.500")),
            image(QStringLiteral("2024-01-01T00:00:02.000"), true),
            image(QStringLiteral("2024-01-01T00:00:01.000"), false) };
        QStringList stored;
        for (const ClipboardItem &item : items)
            stored.append(item.toJsonString());
        app.prefs.setStringList(prefkeys::kHistory, stored);
        unprocessed = { items[0].text(), items[3].text() };
    }
    QStringList unprocessed;
};

TEST_F(BackfillTest, QueuesTheUnprocessedImagesInListOrderAfterTheDelay)
{
    seedHistory();
    CaptureTest::start(std::chrono::hours(1));
    EXPECT_TRUE(capture->backfillScheduled());
    EXPECT_TRUE(host.recognised.isEmpty());
    EXPECT_TRUE(app.state.ocrQueue().pending().isEmpty()) << "nothing is queued before the delay";
    capture->setBackfillDelay(kDelay);
    capture->restart(); // as the capture component does when it is built again
    ASSERT_TRUE(waitUntil([&] { return host.recognised.size() == 2; }, 10000));
    EXPECT_EQ(host.recognised, unprocessed);
    ASSERT_TRUE(waitUntil([&] { return !app.state.ocrQueue().draining(); }, 10000));
    EXPECT_EQ(host.recognised.size(), 2);
}

// An image that could not be read (too large for the memory budget) is
// asked once more; refused again, it is done without text, so it is not
// queued at every start forever.
TEST_F(BackfillTest, AnImageOverTheBudgetIsAskedOnceMoreThenDone)
{
    seedHistory();
    host.recognise = [](const QString &) {
        return ChannelResult::failure(QStringLiteral("RESOURCE_LIMIT"), QStringLiteral("over the memory budget"));
    };
    start();
    ASSERT_TRUE(waitUntil([&] { return host.recognised.size() == 4; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !app.state.ocrQueue().draining(); }, 10000));
    for (const QString &path : unprocessed)
        EXPECT_EQ(host.recognised.count(path), 2) << path.toStdString();
    for (const ClipboardItem &item : store().read()) {
        if (unprocessed.contains(item.text())) {
            EXPECT_TRUE(item.ocrDone()) << item.text().toStdString();
            EXPECT_TRUE(item.ocrText().isEmpty());
        }
    }

    // The next start (the capture component built again) queues nothing.
    start();
    waitForBackfillMoment();
    EXPECT_TRUE(app.state.ocrQueue().pending().isEmpty());
    EXPECT_EQ(host.recognised.size(), 4);
}

TEST_F(BackfillTest, DoesNothingWhenRecognitionIsOff)
{
    seedHistory();
    app.state.ocrEnabledFlag.write(false);
    start();
    waitForBackfillMoment();
    EXPECT_TRUE(app.state.ocrQueue().pending().isEmpty());
    EXPECT_TRUE(host.recognised.isEmpty());
}

TEST_F(BackfillTest, DoesNothingWhenCaptureStoppedMeanwhile)
{
    seedHistory();
    start();
    capture->dispose();
    waitForBackfillMoment();
    EXPECT_TRUE(app.state.ocrQueue().pending().isEmpty());
    EXPECT_TRUE(host.recognised.isEmpty());
}

TEST_F(CaptureTest, NewImagesAreCapturedButNotQueuedWhileRecognitionIsOff)
{
    app.state.ocrEnabledFlag.write(false);
    start();
    EXPECT_EQ(copy(std::nullopt, kPng), CaptureOutcome::ImageRecorded);
    EXPECT_TRUE(app.state.ocrQueue().pending().isEmpty());
    QTest::qWait(50);
    EXPECT_TRUE(host.recognised.isEmpty());
}

class StartTest : public CaptureTest {
protected:
    // As at the program's start: the settings loaders ask for their reads,
    // capture starts, and a clip is copied before any read is answered.
    CaptureOutcome copyDuringStart(const QString &text)
    {
        app.state.captureEnabled.write(true); // its default, before any read
        app.state.settingsLoaded.write(false);
        loadSettings(app.prefs, app.state);
        capture = std::make_unique<ClipboardCapture>(app.state);
        handled = std::make_unique<QSignalSpy>(capture.get(), &ClipboardCapture::clipHandled);
        capture->initState();
        app.clipboard.offer(text);
        EXPECT_TRUE(waitUntil([&] { return !handled->isEmpty(); }));
        await(store().getData());
        return handled->isEmpty() ? CaptureOutcome::NoContent : handled->first().at(0).value<CaptureOutcome>();
    }
};

TEST_F(StartTest, StartPausedRecordsNothingCopiedDuringStart)
{
    app.state.startPaused.save(app.prefs, true).waitForFinished();
    EXPECT_EQ(copyDuringStart(QStringLiteral("a password")), CaptureOutcome::CaptureOff);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(StartTest, CaptureSwitchedOffRecordsNothingCopiedDuringStart)
{
    app.state.captureEnabled.save(app.prefs, false).waitForFinished();
    EXPECT_EQ(copyDuringStart(QStringLiteral("a password")), CaptureOutcome::CaptureOff);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(StartTest, ACopyDuringStartIsRecordedWhenCaptureIsOn)
{
    EXPECT_EQ(copyDuringStart(QStringLiteral("early")), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("early") });
}

// The run's start in every order: the saved settings or the stored history
// answered late, the capture switch changed before the late read. A clip
// copied during the start is recorded exactly when the switch allows it, in
// front of what was stored before, and the switch shown is the one stored.
TEST(StartOrders, WhateverAnswersLateTheStoredAndTheShownAgree)
{
    enum class Late { settings, history };
    struct Case {
        const char *name;
        bool storedSwitch; // capture's switch as an earlier run left it
        Late late;
        std::optional<bool> switchedTo; // by the user, before the late answer
        bool recorded;
    };
    const Case cases[] = {
        { "settings late, capture on", true, Late::settings, {}, true },
        { "settings late, capture off", false, Late::settings, {}, false },
        { "settings late, switched off before", true, Late::settings, false, false },
        { "settings late, switched on before", false, Late::settings, true, true },
        { "history late, capture on", true, Late::history, {}, true },
        { "history late, capture off", false, Late::history, {}, false },
        { "history late, switched off before", true, Late::history, false, false },
    };
    const QString earlier = QStringLiteral("stored earlier");
    const QString copied = QStringLiteral("copied during the start");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CaptureRun app;
        FakePasteboardHost host { app.channels };
        app.prefs.setValue(app.state.captureEnabled.key(), c.storedSwitch);
        app.prefs.setStringList(
            prefkeys::kHistory, { ClipboardItem(earlier, QStringLiteral("2024-01-01T00:00:00.000")).toJsonString() });
        app.prefs.waitForIdle();
        app.state.settingsLoaded.write(false);
        app.state.captureEnabled.write(true); // its default, before any read

        // The store's worker is held, so what is asked next is answered late.
        QSemaphore answer;
        const auto holdTheStore = [&] {
            app.prefs.withRecordLists<int>([&answer](RecordLists &) {
                answer.acquire();
                return 0;
            });
        };
        if (c.late == Late::settings)
            holdTheStore();
        QCoro::Task<> settings = loadSettings(app.prefs, app.state);
        if (c.late == Late::history) {
            await(std::move(settings));
            holdTheStore();
        }
        ClipboardCapture &capture = app.state.capture();
        QSignalSpy handled(&capture, &ClipboardCapture::clipHandled);
        capture.initState();
        if (c.switchedTo)
            app.state.captureEnabled.save(app.prefs, *c.switchedTo);
        app.clipboard.offer(copied);
        answer.release();
        if (c.late == Late::settings)
            await(std::move(settings));
        ASSERT_TRUE(waitUntil([&] { return !handled.isEmpty() && app.state.historyStore().loaded(); }));

        const QStringList expected = c.recorded ? QStringList { copied, earlier } : QStringList { earlier };
        QStringList shown;
        for (const ClipboardItem &item : app.state.historyStore().read())
            shown.append(item.text());
        EXPECT_EQ(shown, expected);
        const bool wanted = c.switchedTo.value_or(c.storedSwitch);
        EXPECT_EQ(app.state.captureEnabled.read(), wanted);
        app.state.flushStores();
        app.prefs.waitForIdle();
        EXPECT_EQ(app.prefs.value(app.state.captureEnabled.key()).result(), PrefValue(wanted));
        QStringList stored;
        for (const QString &json : prefAs<QStringList>(app.prefs.value(prefkeys::kHistory).result()).value)
            stored.append(ClipboardItem::fromJsonString(json)->text());
        EXPECT_EQ(stored, expected);
    }
}

TEST_F(CaptureTest, SetCaptureEnabledSwitchesAndStores)
{
    app.state.captureEnabled.save(app.prefs, false).waitForFinished();
    EXPECT_FALSE(app.state.captureEnabled.read());
    EXPECT_EQ(app.prefs.value(app.state.captureEnabled.key()).result(), PrefValue(false));
    app.state.captureEnabled.save(app.prefs, true).waitForFinished();
    EXPECT_TRUE(app.state.captureEnabled.read());
    EXPECT_EQ(app.prefs.value(app.state.captureEnabled.key()).result(), PrefValue(true));
}

} // namespace

// A full disk: nothing partial is left in the folder, nothing is recorded,
// and the user is told once, however many images fail.
TEST_F(CaptureTest, AFullDiskLeavesNoFileAndTellsTheUserOnce)
{
    const QString small = app.folder.path(QStringLiteral("small"));
    QDir().mkpath(small);
    QProcess mount;
    mount.start(QStringLiteral("mount"),
        { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), QStringLiteral("size=64k"),
            QStringLiteral("tmpfs"), small });
    if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
        GTEST_SKIP() << "a small file system cannot be mounted here (needs root)";
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), { small }); });
    imageFolder = small;
    qputenv("TAVELO_DATA_DIR", small.toLocal8Bit());
    start();

    // Larger than the whole file system; a valid PNG whose last chunk fills the space.
    QByteArray big = kPng.left(kPng.size() - 12); // up to the end chunk
    const QByteArray filler(128 * 1024, 'x');
    big += QByteArray::fromHex("00020000") + QByteArray("tEXt") + filler;
    quint32 crc = 0;
    {
        // The chunk's checksum over its type and data, so the image is whole.
        QByteArray typed = QByteArray("tEXt") + filler;
        quint32 c = 0xFFFFFFFFu;
        for (char byte : typed) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        crc = c ^ 0xFFFFFFFFu;
    }
    big += QByteArray::fromHex(QByteArray::number(crc, 16).rightJustified(8, '0'));
    big += kPng.right(12); // the end chunk
    ASSERT_TRUE(isCompletePng(big));

    EXPECT_EQ(copy(std::nullopt, big), CaptureOutcome::WriteFailed);
    EXPECT_EQ(copy(std::nullopt, big + QByteArray("second")), CaptureOutcome::WriteFailed);
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_TRUE(QDir(small).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(small).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(app.toasts.shown, QStringList { QStringLiteral("The disk is full: copied images are not saved") });
    // A small image still fits and is recorded.
    EXPECT_EQ(copy(std::nullopt, kPng), CaptureOutcome::ImageRecorded);
}
