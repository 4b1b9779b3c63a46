#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

#include "capture/clipboard_capture.h"
#include "capture/copy_item_to_clipboard.h"
#include "core/logging.h"
#include "history/history_store.h"
#include "one_run.h"
#include "pasteboard_channel.h"
#include "platform/linux/wayland_system_clipboard.h"
#include "platform/linux/x11_system_clipboard.h"
#include "sway.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

// The Wayland clipboard under a private headless sway, with wl-copy,
// wl-paste and wayland_clipboard_owner (several formats at once) as the
// other programs. The test program itself runs on its private Xvfb, so the
// X11 clipboard can be watched beside the Wayland one.

namespace {

QByteArray drawPng(const QString &words)
{
    QImage image(300, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawText(image.rect(), Qt::AlignCenter, words);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// wl-paste's answer for one format (nothing added or taken away).
QByteArray paste(const QString &type)
{
    return runClient(QStringLiteral("wl-paste"), { QStringLiteral("--no-newline"), QStringLiteral("--type"), type })
        .out;
}

// A sway of its own for each test, up before the clipboard that connects to it.
struct SwayRun {
    SwayServer sway;
    QString whyNot;
    bool swayStarted = sway.start(&whyNot);
};

// Warnings of the capture area, collected from any thread.
class CaptureLog {
public:
    CaptureLog() { s_previous = qInstallMessageHandler(&CaptureLog::handle); }
    ~CaptureLog() { qInstallMessageHandler(s_previous); }
    static QStringList lines()
    {
        const std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && QByteArray(context.category) == "tavelo.capture") {
            const std::lock_guard lock(s_mutex);
            s_lines.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
};

// Capture on the Wayland clipboard, with the host's real pasteboard channel.
class CaptureOnWayland : public ::testing::Test, protected SwayRun, protected OneRunOn<WaylandSystemClipboard> {
protected:
    void SetUp() override
    {
        if (!swayStarted)
            GTEST_SKIP() << "sway cannot start here: " << whyNot.toStdString();
        ASSERT_TRUE(clipboard.reads()) << "sway offers a data-control manager";
        m_oldDataDir = qgetenv("TAVELO_DATA_DIR");
        qputenv("TAVELO_DATA_DIR", folder.path(QStringLiteral("data")).toLocal8Bit());
        channels.setHandler(channels::kPasteboard, pasteboardChannelHandler());
        capture.initState();
    }
    void TearDown() override
    {
        capture.dispose();
        for (QProcess *owner : owners) {
            owner->kill();
            owner->waitForFinished();
            delete owner;
        }
        if (swayStarted)
            qputenv("TAVELO_DATA_DIR", m_oldDataDir);
    }

    // Copies with wl-copy (one format) and waits until capture has handled it.
    CaptureOutcome wlCopy(const QByteArray &bytes, const QString &type = {})
    {
        QStringList args;
        if (!type.isEmpty())
            args << QStringLiteral("--type") << type;
        const qsizetype before = handled.size();
        const ClientResult r = runClient(QStringLiteral("wl-copy"), args, bytes);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return outcomeAfter(before);
    }

    // Puts one clip of several formats (TYPE VALUE or TYPE @FILE pairs) on the
    // clipboard from wayland_clipboard_owner; waits until it is handled.
    CaptureOutcome ownerCopy(const QStringList &args)
    {
        const qsizetype before = handled.size();
        auto *owner = new QProcess;
        owners.append(owner);
        owner->start(QStringLiteral(TAVELO_WAYLAND_OWNER), args);
        EXPECT_TRUE(waitUntil([&] { return owner->canReadLine(); }, 20000)) << owner->readAllStandardError().data();
        return outcomeAfter(before);
    }

    CaptureOutcome outcomeAfter(qsizetype before, int timeoutMs = 20000)
    {
        EXPECT_TRUE(waitUntil([&] { return handled.size() > before; }, timeoutMs));
        return handled.size() > before ? handled.last().at(0).value<CaptureOutcome>() : CaptureOutcome::NoContent;
    }

    QStringList texts()
    {
        QStringList out;
        for (const ClipboardItem &item : state.historyStore().read())
            out.append(item.text());
        return out;
    }

    QStringList storedImages() const
    {
        return QDir(folder.path(QStringLiteral("data"))).entryList({ QStringLiteral("*.png") });
    }

    ClipboardCapture capture { state };
    QSignalSpy handled { &capture, &ClipboardCapture::clipHandled };
    QList<QProcess *> owners;

private:
    QByteArray m_oldDataDir;
};

TEST_F(CaptureOnWayland, RecordsACopiedTextAndACopiedImageExactly)
{
    const QByteArray text = "  copied on Wayland\r\nwith blanks \xc3\xbc\xe2\x9c\x93  ";
    EXPECT_EQ(wlCopy(text), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QString::fromUtf8(text) });

    const QByteArray png = drawPng(QStringLiteral("picture"));
    EXPECT_EQ(wlCopy(png, QStringLiteral("image/png")), CaptureOutcome::ImageRecorded);
    ASSERT_EQ(state.historyStore().read().size(), 2);
    const ClipboardItem image = state.historyStore().read().first();
    EXPECT_TRUE(image.isImage());
    QFile file(image.text());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
    EXPECT_EQ(storedImages().size(), 1);
}

// Each text format is read alone (wl-copy offers them all at once), the
// best one when several are offered; an image beside a text is not taken;
// a file list is not a text.
TEST_F(CaptureOnWayland, ReadsTheTextFormatsAndPrefersText)
{
    for (const char *type : { "text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT" }) {
        const QByteArray text = QByteArray("offered as ") + type + " \xc3\xa9";
        EXPECT_EQ(ownerCopy({ QString::fromLatin1(type), QString::fromUtf8(text) }), CaptureOutcome::TextHandedToStore)
            << type;
        EXPECT_EQ(texts().value(0), QString::fromUtf8(text)) << type;
    }
    const QString png = folder.path(QStringLiteral("both.png"));
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(drawPng(QStringLiteral("both")));
    file.close();
    EXPECT_EQ(ownerCopy({ QStringLiteral("TEXT"), QStringLiteral("worse"), QStringLiteral("text/plain;charset=utf-8"),
                  QStringLiteral("the caption"), QStringLiteral("image/png"), QStringLiteral("@") + png }),
        CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts().value(0), QStringLiteral("the caption"));
    EXPECT_TRUE(storedImages().isEmpty());

    EXPECT_EQ(
        ownerCopy({ QStringLiteral("text/uri-list"), QStringLiteral("file:///home/user/report.pdf\r\n"),
            QStringLiteral("x-special/gnome-copied-files"), QStringLiteral("copy\nfile:///home/user/report.pdf") }),
        CaptureOutcome::NoContent);
    EXPECT_EQ(texts().size(), 5);
}

// Password managers mark their clips; none of them is recorded.
TEST_F(CaptureOnWayland, ConcealedClipsRecordNothing)
{
    const QString png = folder.path(QStringLiteral("secret.png"));
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(drawPng(QStringLiteral("secret")));
    file.close();
    const QList<QStringList> marked {
        { QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("hunter2"),
            QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("secret") },
        { QStringLiteral("text/plain"), QStringLiteral("hunter3"), QStringLiteral("org.nspasteboard.ConcealedType"),
            QStringLiteral("") },
        { QStringLiteral("image/png"), QStringLiteral("@") + png, QStringLiteral("org.nspasteboard.TransientType"),
            QStringLiteral("") },
    };
    for (const QStringList &args : marked)
        EXPECT_EQ(ownerCopy(args), CaptureOutcome::Concealed) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_TRUE(storedImages().isEmpty());

    EXPECT_EQ(ownerCopy({ QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("not secret"),
                  QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("other") }),
        CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("not secret") });
}

// What an owner was asked for, in order, once it has ended.
std::string requestsTo(QProcess *owner)
{
    owner->waitForFinished(10000);
    QList<QByteArray> lines = owner->readAllStandardOutput().split('\n');
    lines.removeAll(QByteArray());
    lines.removeAll(QByteArray("ready"));
    return lines.join(' ').toStdString();
}

// Paused capture asks no owner for anything; a secret clip's owner is asked
// for its marker only, never for the text.
TEST_F(CaptureOnWayland, PausedAndSecretClipsAreNeverRead)
{
    // Clips are read until capture has read its settings.
    EXPECT_EQ(wlCopy("before pausing"), CaptureOutcome::TextHandedToStore);
    state.captureEnabled.write(false);
    EXPECT_EQ(ownerCopy({ QStringLiteral("--log-requests"), QStringLiteral("text/plain;charset=utf-8"),
                  QStringLiteral("copied while paused") }),
        CaptureOutcome::CaptureOff);
    QProcess *paused = owners.last();
    state.captureEnabled.write(true);

    EXPECT_EQ(ownerCopy({ QStringLiteral("--log-requests"), QStringLiteral("text/plain;charset=utf-8"),
                  QStringLiteral("hunter2"), QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("secret") }),
        CaptureOutcome::Concealed);
    QProcess *secret = owners.last();

    EXPECT_EQ(ownerCopy({ QStringLiteral("--log-requests"), QStringLiteral("text/plain;charset=utf-8"),
                  QStringLiteral("copied after resuming") }),
        CaptureOutcome::TextHandedToStore);
    QProcess *resumed = owners.last();
    EXPECT_EQ(wlCopy("the last copy"), CaptureOutcome::TextHandedToStore); // ends the owners

    EXPECT_EQ(requestsTo(paused), "");
    EXPECT_EQ(requestsTo(secret), "x-kde-passwordManagerHint");
    EXPECT_EQ(requestsTo(resumed), "text/plain;charset=utf-8");
    EXPECT_EQ(texts(),
        (QStringList { QStringLiteral("the last copy"), QStringLiteral("copied after resuming"),
            QStringLiteral("before pausing") }));
}

// A copy-back is served to other programs until one of them copies; the
// clip is read back like any other, and the history holds it once.
TEST_F(CaptureOnWayland, CopyBackIsServedUntilAnotherProgramCopies)
{
    const QString text = QStringLiteral("  back\r\nto the clipboard \u00fc ");
    EXPECT_EQ(wlCopy(text.toUtf8()), CaptureOutcome::TextHandedToStore);
    const ClipboardItem item = state.historyStore().read().first();

    qsizetype before = handled.size();
    ASSERT_TRUE(await(copyItemToClipboard(state, item, false)));
    EXPECT_EQ(outcomeAfter(before), CaptureOutcome::TextHandedToStore);
    for (const char *type : { "text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT" })
        EXPECT_EQ(QString::fromUtf8(paste(QString::fromLatin1(type))), text) << type;
    EXPECT_EQ(texts(), QStringList { text });

    // An image entry goes back as its file.
    const QString path = folder.path(QStringLiteral("data/picture one.png"));
    before = handled.size();
    ASSERT_TRUE(clipboard.setFiles({ path }));
    EXPECT_EQ(outcomeAfter(before), CaptureOutcome::NoContent);
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    EXPECT_EQ(paste(QStringLiteral("text/uri-list")), url + "\r\n");
    EXPECT_EQ(paste(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + url);

    EXPECT_EQ(wlCopy("taken over"), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(paste(QStringLiteral("text/plain")), "taken over");
}

// An owner that never sends costs its own clip only, after the time limit.
TEST_F(CaptureOnWayland, AnOwnerThatNeverAnswersCostsOnlyItsClip)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ownerCopy({ QStringLiteral("--hang"), QStringLiteral("text/plain"), QStringLiteral("never sent") }),
        CaptureOutcome::Unreadable);
    EXPECT_GE(clock.elapsed(), WaylandClipboardConnection::kRequestTimeout.count() - 100);
    EXPECT_EQ(wlCopy("after the hung one"), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("after the hung one") });
}

// 200 copies, 20 a second, each by a new wl-copy: what is recorded is in
// the order of the copies, each at most once, and the last copy is always
// among it. A copy replaced before its turn is dropped by design (its data
// is gone), which a loaded machine can make happen; how many a burst keeps
// is measured by bench/wayland_burst.sh.
TEST_F(CaptureOnWayland, TwoHundredCopiesAtTwentyPerSecondAreRecordedInOrder)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) {
        const ClientResult r = runClient(QStringLiteral("wl-copy"), { QStringLiteral("burst %1").arg(i) });
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const qint64 due = qint64(i + 1) * 50;
        if (clock.elapsed() < due)
            QTest::qWait(int(due - clock.elapsed()));
    }
    const QString last = QStringLiteral("burst 199");
    ASSERT_TRUE(waitUntil([&] { return !texts().isEmpty() && texts().first() == last; }, 30000))
        << texts().size() << " recorded";
    const QStringList recorded = texts(); // newest first
    int previous = 200;
    for (const QString &text : recorded) {
        ASSERT_TRUE(text.startsWith(QLatin1String("burst "))) << text.toStdString();
        const int index = text.mid(6).toInt();
        EXPECT_LT(index, previous) << "out of order or twice: " << text.toStdString();
        previous = index;
    }
}

// The compositor goes away: a clear line in the log, copy-back refused,
// and the program goes on, its X11 clipboard still followed.
TEST_F(CaptureOnWayland, TheCompositorGoingAwayLeavesTheRestRunning)
{
    EXPECT_EQ(wlCopy("before the end"), CaptureOutcome::TextHandedToStore);
    X11SystemClipboard x11;
    ASSERT_TRUE(x11.reads());
    QSignalSpy x11Clips(&x11, &SystemClipboard::changed);

    CaptureLog log;
    sway.kill();
    EXPECT_TRUE(waitUntil(
        [] {
            for (const QString &line : CaptureLog::lines())
                if (line.startsWith(QLatin1String("the Wayland compositor went away")))
                    return true;
            return false;
        },
        10000))
        << CaptureLog::lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(clipboard.setText(QStringLiteral("nowhere to go")));

    const ClientResult r = runClient(
        QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") }, "copied on X11");
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return !x11Clips.isEmpty(); }, 10000));
    EXPECT_EQ(x11Clips.last().at(0).value<ClipboardSnapshot>().text, QStringLiteral("copied on X11"));
    EXPECT_EQ(texts(), QStringList { QStringLiteral("before the end") });
}

} // namespace
