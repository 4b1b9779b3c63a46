#pragma once

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "capture/clipboard_capture.h"
#include "core/method_channel.h"
#include "core/system_clipboard.h"
#include "history/history_store.h"
#include "models/time_form.h"
#include "one_run.h"

namespace tavelo::testing {

// A clipboard in memory that reports the clips the test offers.
class FakeCaptureClipboard : public SystemClipboard {
public:
    std::optional<QString> offeredText;
    std::optional<QByteArray> offeredPng;
    bool fetching = true; // as capture last set it
    // Reports a clip offering a text, PNG bytes or both (and `formats`
    // beside them).
    void offer(
        std::optional<QString> text, std::optional<QByteArray> png = std::nullopt, const QStringList &formats = {})
    {
        offeredText = std::move(text);
        offeredPng = std::move(png);
        ClipboardSnapshot clip;
        clip.formats = formats;
        if (offeredText)
            clip.formats.append(QStringLiteral("text/plain"));
        if (offeredPng)
            clip.formats.append(QStringLiteral("image/png"));
        clip.text = offeredText;
        clip.png = offeredPng;
        Q_EMIT changed(clip);
    }
    void offer(const ClipboardSnapshot &clip) { Q_EMIT changed(clip); }

    bool setText(const QString &text) override
    {
        offer(text);
        return true;
    }
    bool setFiles(const QStringList &) override { return false; }
    void setFetching(bool on) override { fetching = on; }
};

// The host's side of the pasteboard channel, with answers the test chooses.
class FakePasteboardHost {
public:
    explicit FakePasteboardHost(ChannelRegistry &registry)
        : m_registry(registry)
    {
        install();
    }
    ~FakePasteboardHost() { m_registry.removeHandler(channels::kPasteboard); }

    // "isConcealed": the answer, or hold the replies for the test to send.
    std::function<ChannelResult()> concealed = [] { return ChannelResult::success(false); };
    bool holdConcealedReplies = false;
    std::deque<ChannelReply> heldConcealed;
    int concealedCalls = 0;
    QVariantMap lastConcealedArguments;

    // "extractText": the answer per path, given after `replyDelayMs`.
    std::function<ChannelResult(const QString &path)> recognise = [](const QString &path) {
        return ChannelResult::success(QStringLiteral("words in ") + path.section(QLatin1Char('/'), -1));
    };
    std::function<void(const QString &path)> onRecognise; // runs when a call arrives
    int replyDelayMs = 5;
    QStringList recognised; // the paths asked for, in order
    QList<qint64> callTimesMs;
    int outstanding = 0;
    int maxOutstanding = 0;

    void install()
    {
        m_registry.setHandler(
            channels::kPasteboard, [this](const QString &method, const QVariant &args, ChannelReply reply) {
                if (method == QStringLiteral("extractText")) {
                    const QString path = args.toMap().value(QStringLiteral("path")).toString();
                    recognised.append(path);
                    callTimesMs.append(m_clock.elapsed());
                    maxOutstanding = std::max(maxOutstanding, ++outstanding);
                    if (onRecognise)
                        onRecognise(path);
                    const ChannelResult result = recognise(path);
                    QTimer::singleShot(replyDelayMs, &m_context, [this, reply, result] {
                        --outstanding;
                        reply.reply(result);
                    });
                } else if (method == QStringLiteral("isConcealed")) {
                    ++concealedCalls;
                    lastConcealedArguments = args.toMap();
                    if (holdConcealedReplies)
                        heldConcealed.push_back(reply);
                    else
                        reply.reply(concealed());
                } else {
                    reply.notImplemented();
                }
            });
        m_clock.start();
    }

private:
    ChannelRegistry &m_registry;
    QObject m_context; // delayed replies die with the fake
    QElapsedTimer m_clock;
};

// One run over the clipboard that offers what the test gives it.
using CaptureRun = OneRunOn<FakeCaptureClipboard>;

inline std::chrono::system_clock::time_point localTime(int h, int m, int s, int ms)
{
    return std::chrono::system_clock::time_point(
        std::chrono::milliseconds(QDateTime(QDate(2024, 3, 5), QTime(h, m, s, ms)).toMSecsSinceEpoch()));
}

// A clock that starts at 2024-03-05T14:07:09.123 local time and moves on by
// one millisecond each time it is read.
inline void useSteppingClock()
{
    using namespace std::chrono_literals;
    auto now = std::make_shared<std::chrono::system_clock::time_point>(localTime(14, 7, 9, 123));
    setClockForTesting([now] { return std::exchange(*now, *now + 1ms); });
}

// Capture over a fake clipboard and a fake host, with a data folder of its own.
class CaptureTest : public ::testing::Test {
public:
    void SetUp() override
    {
        m_oldDataDir = qgetenv("TAVELO_DATA_DIR");
        imageFolder = app.folder.path(QStringLiteral("images"));
        qputenv("TAVELO_DATA_DIR", imageFolder.toLocal8Bit());
        useSteppingClock();
    }
    void TearDown() override
    {
        capture.reset();
        setClockForTesting({});
        qputenv("TAVELO_DATA_DIR", m_oldDataDir);
    }

    // The backfill waits `backfillDelay` after the start.
    ClipboardCapture &start(std::chrono::milliseconds backfillDelay = ClipboardCapture::kBackfillDelay)
    {
        capture = std::make_unique<ClipboardCapture>(app.state);
        handled = std::make_unique<QSignalSpy>(capture.get(), &ClipboardCapture::clipHandled);
        capture->setBackfillDelay(backfillDelay);
        capture->initState();
        await(store().getData());
        return *capture;
    }

    HistoryStore &store() { return app.state.historyStore(); }

    // Reports one change and waits until its handling has ended.
    CaptureOutcome copy(std::optional<QString> text, std::optional<QByteArray> png = std::nullopt)
    {
        const qsizetype before = handled->size();
        app.clipboard.offer(std::move(text), std::move(png));
        EXPECT_TRUE(waitUntil([&] { return handled->size() > before; }));
        return handled->isEmpty() ? CaptureOutcome::NoContent : handled->last().at(0).value<CaptureOutcome>();
    }

    QStringList texts()
    {
        QStringList out;
        for (const ClipboardItem &item : app.state.historyStore().read())
            out.append(item.text());
        return out;
    }
    QStringList imageFiles() const { return QDir(imageFolder).entryList({ QStringLiteral("*.png") }, QDir::Files); }

    CaptureRun app;
    FakePasteboardHost host { app.channels };
    QString imageFolder;
    std::unique_ptr<ClipboardCapture> capture;
    std::unique_ptr<QSignalSpy> handled;

private:
    QByteArray m_oldDataDir;
};

} // namespace tavelo::testing
