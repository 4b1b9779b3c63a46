#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <thread>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "capture/clipboard_capture.h"
#include "capture/copy_item_to_clipboard.h"
#include "core/ignored_programs.h"
#include "core/method_channel.h"
#include "history/history_store.h"
#include "one_run.h"
#include "pasteboard_channel.h"
#include "platform/linux/qt_system_clipboard.h"
#include "platform/linux/x11_clipboard_reader.h"
#include "platform/linux/x11_clipboard_server.h"
#include "platform/linux/x11_system_clipboard.h"
#include "xvfb.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// A PNG with the given words drawn large, black on white.
QByteArray drawPng(const QString &words)
{
    QImage image(900, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(56);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, words);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The history, capture and the host's real pasteboard channel on the real X
// clipboard of the private Xvfb; outside clients copy and paste. The program
// reads with `Clipboard`.
template <typename Clipboard> class CaptureOn : public ::testing::Test, protected OneRunOn<Clipboard> {
protected:
    using OneRunOn<Clipboard>::folder;
    using OneRunOn<Clipboard>::channels;
    using OneRunOn<Clipboard>::state;
    using OneRunOn<Clipboard>::toasts;

    void SetUp() override
    {
        m_oldDataDir = qgetenv("TAVELO_DATA_DIR");
        qputenv("TAVELO_DATA_DIR", folder.path(QStringLiteral("data")).toLocal8Bit());
        channels.setHandler(channels::kPasteboard, pasteboardChannelHandler());
        capture.initState();
    }
    void TearDown() override
    {
        capture.dispose();
        // When the clipboard's owner ends, Qt reports a change; let that
        // happen here rather than in the next test.
        QSignalSpy ownerGone(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        for (QProcess *owner : owners) {
            owner->kill();
            owner->waitForFinished();
            delete owner;
        }
        if (helperOwnsClipboard) {
            EXPECT_TRUE(waitUntil([&] { return !ownerGone.isEmpty(); }, 20000));
        }
        qputenv("TAVELO_DATA_DIR", m_oldDataDir);
    }

    HistoryStore &store() { return state.historyStore(); }

    // Copies with xclip (one target) and waits until capture has handled it.
    CaptureOutcome xclipCopy(const QByteArray &bytes, const QString &target = {})
    {
        QStringList args { QStringLiteral("-selection"), QStringLiteral("clipboard") };
        if (!target.isEmpty())
            args << QStringLiteral("-t") << target;
        const qsizetype before = handled.size();
        const ClientResult r = runClient(QStringLiteral("xclip"), args, bytes);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        helperOwnsClipboard = false;
        return outcomeAfter(before);
    }

    // Puts one clip offering several formats on the clipboard from a second
    // process, and waits until capture has handled it.
    CaptureOutcome offerCopy(const QStringList &args)
    {
        const qsizetype before = handled.size();
        auto *owner = new QProcess;
        owners.append(owner);
        owner->start(QStringLiteral(TAVELO_OFFER_HELPER), args);
        helperOwnsClipboard = true;
        EXPECT_TRUE(waitUntil([&] { return owner->canReadLine(); }, 20000)) << owner->readAllStandardError().data();
        return outcomeAfter(before);
    }

    // Puts a clip of the xcb owner (tests/xcb_clipboard_owner.cpp) on the
    // clipboard; waits until it owns it.
    QProcess *xcbOwnerCopy(const QStringList &args)
    {
        auto *owner = new QProcess;
        owners.append(owner);
        owner->start(QStringLiteral(TAVELO_XCB_OWNER), args);
        EXPECT_TRUE(waitUntil([&] { return owner->canReadLine(); }, 20000)) << owner->readAllStandardError().data();
        return owner;
    }

    // Copies `text` through a logging xcb owner while capture is paused
    // (once capture has read its settings: until then clips are read), checks
    // that it is not recorded, and resumes. The owner, for requestsTo().
    QProcess *copyWhilePaused(const QString &text)
    {
        EXPECT_EQ(xclipCopy("before pausing"), CaptureOutcome::TextHandedToStore);
        state.captureEnabled.write(false);
        const qsizetype before = handled.size();
        QProcess *owner = xcbOwnerCopy({ QStringLiteral("--log-requests"), QStringLiteral("--text"), text });
        EXPECT_EQ(outcomeAfter(before), CaptureOutcome::CaptureOff);
        state.captureEnabled.write(true);
        return owner;
    }

    // The targets an xcb owner started with "--log-requests" was asked for,
    // once it has ended (another program took the clipboard), so that no
    // request is missed.
    static std::string requestsTo(QProcess *owner)
    {
        EXPECT_TRUE(owner->state() == QProcess::NotRunning || owner->waitForFinished(20000));
        QByteArrayList requests;
        for (const QByteArray &line : owner->readAllStandardOutput().split('\n'))
            if (line.startsWith("request "))
                requests.append(line.mid(8));
        return requests.join(' ').toStdString();
    }

    CaptureOutcome outcomeAfter(qsizetype before)
    {
        EXPECT_TRUE(waitUntil([&] { return handled.size() > before; }, 20000));
        return handled.size() > before ? handled.last().at(0).value<CaptureOutcome>() : CaptureOutcome::NoContent;
    }

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.path(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ClipboardItem &item : const_cast<CaptureOn *>(this)->store().read())
            out.append(item.text());
        return out;
    }

    ClipboardCapture capture { state };
    QSignalSpy handled { &capture, &ClipboardCapture::clipHandled };
    QList<QProcess *> owners;
    bool helperOwnsClipboard = false;

private:
    QByteArray m_oldDataDir;
};

// The program's way on X11: a reader thread of its own.
class CaptureOnX11 : public CaptureOn<X11SystemClipboard> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(clipboard.reads());
        CaptureOn::SetUp();
    }
};

// The X11 reader with limits of 64 KiB, to reach them with small clips.
class SmallLimitsClipboard : public X11SystemClipboard {
public:
    static constexpr qsizetype kLimit = 64 << 10;
    SmallLimitsClipboard()
        : X11SystemClipboard(X11ReadLimits { kLimit, kLimit })
    {
    }
};
class CaptureWithSmallLimits : public CaptureOn<SmallLimitsClipboard> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(clipboard.reads());
        CaptureOn::SetUp();
    }
};

// The way elsewhere: Qt's clipboard, read on the UI thread.
class CaptureThroughQt : public CaptureOn<QtSystemClipboard> { };

TEST_F(CaptureOnX11, RecordsACopiedTextAndACopiedImageAsOffered)
{
    EXPECT_EQ(xclipCopy("copied on X11"), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("copied on X11") });

    const QByteArray png = drawPng(QStringLiteral("picture"));
    EXPECT_EQ(xclipCopy(png, QStringLiteral("image/png")), CaptureOutcome::ImageRecorded);
    ASSERT_EQ(store().read().size(), 2);
    const ClipboardItem image = store().read().first();
    EXPECT_TRUE(image.isImage());
    EXPECT_EQ(QFileInfo(image.text()).fileName(), image.createdAt() + QStringLiteral(".png"));
    EXPECT_EQ(QFileInfo(image.text()).absolutePath(), QDir(folder.path(QStringLiteral("data"))).absolutePath());
    QFile file(image.text());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), png);
}

// An owner that offers its image only in another format (here BMP): the
// reader converts it, and the file is a PNG of the same picture.
TEST_F(CaptureOnX11, AnImageInAnotherFormatIsStoredAsPng)
{
    const QImage picture = QImage::fromData(drawPng(QStringLiteral("bitmap"))).convertToFormat(QImage::Format_RGB32);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    EXPECT_EQ(xclipCopy(bmp, QStringLiteral("image/bmp")), CaptureOutcome::ImageRecorded);
    ASSERT_EQ(store().read().size(), 1);
    QFile file(store().read().first().text());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(stored).convertToFormat(QImage::Format_RGB32), picture);
}

TEST_F(CaptureOnX11, CopiesThatRecordNothingNew)
{
    EXPECT_EQ(xclipCopy("twice"), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(xclipCopy("twice"), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(xclipCopy(""), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("twice") });

    state.captureEnabled.write(false);
    EXPECT_EQ(xclipCopy("while paused"), CaptureOutcome::CaptureOff);
    EXPECT_EQ(xclipCopy(drawPng(QStringLiteral("paused")), QStringLiteral("image/png")), CaptureOutcome::CaptureOff);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("twice") });
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("data"))).entryList({ QStringLiteral("*.png") }).isEmpty());
}

TEST_F(CaptureOnX11, AClipWithTextAndAnImageRecordsOnlyTheText)
{
    const QString png = writeFile(QStringLiteral("both.png"), drawPng(QStringLiteral("both")));
    EXPECT_EQ(offerCopy({ QStringLiteral("--text"), QStringLiteral("the caption"), QStringLiteral("--png"), png }),
        CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("the caption") });
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("data"))).entryList({ QStringLiteral("*.png") }).isEmpty());
}

// A file copied in a file manager offers only its URL: not a text the user
// copied, so nothing is recorded (Qt would read the URL list as text).
TEST_F(CaptureOnX11, ACopiedFileIsNotRecordedAsText)
{
    EXPECT_EQ(
        xclipCopy("file:///home/user/report.pdf\r\n", QStringLiteral("text/uri-list")), CaptureOutcome::NoContent);
    EXPECT_TRUE(texts().isEmpty());
}

// Password managers mark their clips; none of them is recorded.
TEST_F(CaptureOnX11, ConcealedClipsRecordNothing)
{
    const QString png = writeFile(QStringLiteral("secret.png"), drawPng(QStringLiteral("secret")));
    const QList<QStringList> marked {
        { QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--format"),
            QStringLiteral("x-kde-passwordManagerHint=secret") },
        { QStringLiteral("--text"), QStringLiteral("hunter3"), QStringLiteral("--format"),
            QStringLiteral("org.nspasteboard.ConcealedType=") },
        { QStringLiteral("--png"), png, QStringLiteral("--format"), QStringLiteral("org.nspasteboard.TransientType=") },
    };
    for (const QStringList &args : marked)
        EXPECT_EQ(offerCopy(args), CaptureOutcome::Concealed) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("data"))).entryList({ QStringLiteral("*.png") }).isEmpty());

    // The same marker name with another value is an ordinary clip.
    EXPECT_EQ(offerCopy({ QStringLiteral("--text"), QStringLiteral("not secret"), QStringLiteral("--format"),
                  QStringLiteral("x-kde-passwordManagerHint=other") }),
        CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(texts(), QStringList { QStringLiteral("not secret") });
}

TEST_F(CaptureOnX11, AnImageWithTextBecomesSearchableOnceRecognised)
{
    EXPECT_EQ(xclipCopy(drawPng(QStringLiteral("Quarterly invoice")), QStringLiteral("image/png")),
        CaptureOutcome::ImageRecorded);
    const QString path = store().read().first().text();
    ASSERT_TRUE(waitUntil([&] { return store().read().first().ocrDone(); }, 60000));
    EXPECT_TRUE(store().read().first().ocrText().contains(QStringLiteral("invoice"), Qt::CaseInsensitive))
        << store().read().first().ocrText().toStdString();

    state.searchQuery.write(QStringLiteral("invoice"));
    const ClipboardItems found = state.historyView().read();
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().text(), path);
}

// Copy-back as an outside application pastes it.
TEST_F(CaptureOnX11, CopiedBackEntriesArePastedByOutsideClients)
{
    const auto paste = [&](const QString &target) {
        QStringList args { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") };
        if (!target.isEmpty())
            args << QStringLiteral("-t") << target;
        const ClientResult r = runClient(QStringLiteral("xclip"), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out;
    };
    const ClipboardItem text(QStringLiteral("  line one\r\nline two  "), QStringLiteral("2024-01-01T00:00:00.000"));

    ASSERT_TRUE(await(copyItemToClipboard(state, text, false)));
    EXPECT_EQ(paste({}), text.text().toUtf8());
    ASSERT_TRUE(await(copyItemToClipboard(state, text, true)));
    EXPECT_EQ(paste({}), QByteArray("line one\nline two"));

    const QString png = writeFile(QStringLiteral("back.png"), drawPng(QStringLiteral("back")));
    const ClipboardItem image(png, QStringLiteral("2024-01-01T00:00:01.000"), ClipboardItem::kTypeImage);
    const qsizetype before = handled.size();
    ASSERT_TRUE(await(copyItemToClipboard(state, image, false)));
    helperOwnsClipboard = false;
    EXPECT_EQ(paste(QStringLiteral("text/uri-list")).trimmed(), QUrl::fromLocalFile(png).toEncoded());

    // A file list is neither a text nor an image: capture records nothing.
    EXPECT_EQ(outcomeAfter(before), CaptureOutcome::NoContent);
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("line one\nline two"), text.text() }));
}

namespace {

// A clipboard manager as freedesktop's ClipboardManager convention has it, on a
// thread of its own: it owns CLIPBOARD_MANAGER and, asked to convert it to
// SAVE_TARGETS, reads the clipboard's UTF8_STRING and then answers.
class FakeClipboardManager {
public:
    FakeClipboardManager()
    {
        c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        window = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        manager = atom("CLIPBOARD_MANAGER");
        xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
        xcb_flush(c);
        thread = std::thread([this] { serve(); });
    }
    ~FakeClipboardManager()
    {
        thread.join();
        xcb_disconnect(c);
    }
    // What it saved (empty when never asked within the time).
    QByteArray saved()
    {
        thread.join();
        thread = std::thread([] {});
        return m_saved;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        auto reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_NONE);
        free(reply);
        return a;
    }
    xcb_generic_event_t *next(const std::chrono::steady_clock::time_point &deadline)
    {
        while (std::chrono::steady_clock::now() < deadline) {
            if (xcb_generic_event_t *e = xcb_poll_for_event(c))
                return e;
            pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
            ::poll(&fd, 1, 100);
        }
        return nullptr;
    }
    void serve()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const xcb_atom_t saveTargets = atom("SAVE_TARGETS"), clipboard = atom("CLIPBOARD"), utf8 = atom("UTF8_STRING"),
                         property = atom("_FAKE_MANAGER_SAVED");
        while (xcb_generic_event_t *e = next(deadline)) {
            const uint8_t type = e->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                const auto request = *reinterpret_cast<xcb_selection_request_event_t *>(e);
                free(e);
                if (request.selection != manager || request.target != saveTargets)
                    continue;
                xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
                xcb_flush(c);
                while (xcb_generic_event_t *n = next(deadline)) {
                    const bool notified = (n->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                    free(n);
                    if (notified)
                        break;
                }
                auto value = xcb_get_property_reply(
                    c, xcb_get_property(c, true, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
                if (value)
                    m_saved = QByteArray(
                        static_cast<const char *>(xcb_get_property_value(value)), xcb_get_property_value_length(value));
                free(value);
                xcb_selection_notify_event_t notify {};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.requestor = request.requestor;
                notify.selection = request.selection;
                notify.target = request.target;
                notify.property = request.property;
                notify.time = request.time;
                xcb_send_event(
                    c, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
                xcb_flush(c);
                return;
            }
            free(e);
        }
    }

    xcb_connection_t *c = nullptr;
    xcb_window_t window = XCB_NONE;
    xcb_atom_t manager = XCB_NONE;
    std::thread thread;
    QByteArray m_saved;
};

} // namespace

// What was copied back stays on the clipboard after Tavelo ends: the
// session's clipboard manager is asked to save it at exit.
TEST(X11ClipboardServerAtExit, TheClipIsHandedToTheClipboardManager)
{
    FakeClipboardManager manager;
    std::unique_ptr<X11ClipboardServer> server = X11ClipboardServer::start(qgetenv("DISPLAY"));
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->offer(textClipFormats("kept after exit")));
    server.reset(); // ends the program's side
    EXPECT_EQ(manager.saved(), QByteArray("kept after exit"));
}

// Other programs paste a copy-back while this thread runs no event loop at
// all (QProcess::waitForFinished): the clipboard is served from a thread of
// its own, a clip far larger than one X request in INCR steps, to two
// programs at once, byte for byte, and TARGETS lists the text's forms.
TEST_F(CaptureOnX11, CopyBackIsServedWhileTheUiThreadIsBusy)
{
    QString text;
    for (int line = 0; text.size() < 3'000'000; ++line)
        text += QStringLiteral("Zeile %1 – ½ € 日本語\n").arg(line);
    const QByteArray utf8 = text.toUtf8();
    ASSERT_GT(utf8.size(), 16 * X11ClipboardServer::kChunkBytes);
    ASSERT_TRUE(
        await(copyItemToClipboard(state, ClipboardItem(text, QStringLiteral("2024-01-01T00:00:00.000")), false)));

    const auto startPaste = [](QProcess &xclip, const QStringList &extra) {
        xclip.start(QStringLiteral("xclip"),
            QStringList { QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard") } + extra);
        return xclip.waitForStarted(20000);
    };
    QProcess first, second, targets;
    ASSERT_TRUE(startPaste(first, {}));
    ASSERT_TRUE(startPaste(second, { QStringLiteral("-t"), QStringLiteral("text/plain;charset=utf-8") }));
    ASSERT_TRUE(startPaste(targets, { QStringLiteral("-t"), QStringLiteral("TARGETS") }));
    for (QProcess *xclip : { &first, &second, &targets }) {
        ASSERT_TRUE(xclip->waitForFinished(120000)) << "the paste waits for the UI thread";
        EXPECT_EQ(xclip->exitCode(), 0) << xclip->readAllStandardError().toStdString();
    }
    EXPECT_TRUE(first.readAllStandardOutput() == utf8);
    EXPECT_TRUE(second.readAllStandardOutput() == utf8);
    const QList<QByteArray> offered = targets.readAllStandardOutput().split('\n');
    for (const char *name : { "TARGETS", "UTF8_STRING", "TEXT", "text/plain", "text/plain;charset=utf-8" })
        EXPECT_TRUE(offered.contains(name)) << name;
}

// The longest time the UI thread went without running its event loop, as
// seen by a timer that asks to run every 5 ms.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_clock.start();
        m_timer.start(5);
    }
    qint64 longestGapMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

// The goal is 50 ms, and bench/ui_stall.sh measures it. A test on a shared,
// loaded machine sees scheduling gaps of several hundred milliseconds, so
// this bound only catches a UI thread that waits for an owner: the owners
// below answer after 2 s or never (the reader gives up after 3 s).
constexpr qint64 kMaxStallMs = 1500;

// Owners that never answer, answer in part, answer late or send a lot: the
// UI thread keeps running, and each clip is recorded or dropped on its own.
TEST_F(CaptureOnX11, SlowAndHungOwnersNeverHoldTheUiThread)
{
    struct Case {
        const char *name;
        QStringList args;
        CaptureOutcome outcome;
        qsizetype recordedLength; // of the newest text, when one is recorded
    };
    const QString bigText = QString::number(30 * 1000 * 1000);
    const Case cases[] = {
        { "never answers", { QStringLiteral("--never-answer") }, CaptureOutcome::Unreadable, 0 },
        { "answers TARGETS only", { QStringLiteral("--targets-only") }, CaptureOutcome::Unreadable, 0 },
        { "answers after 2 s",
            { QStringLiteral("--delay-ms"), QStringLiteral("2000"), QStringLiteral("--text"), QStringLiteral("late") },
            CaptureOutcome::TextHandedToStore, 4 },
        { "sends 30 MB by INCR", { QStringLiteral("--text-bytes"), bigText }, CaptureOutcome::TextHandedToStore,
            30 * 1000 * 1000 },
        // Refused before a byte of it is taken: the reader never holds 300 MB.
        { "announces 300 MB by INCR",
            { QStringLiteral("--text-bytes"), QStringLiteral("1000"), QStringLiteral("--incr-chunk"),
                QStringLiteral("100"), QStringLiteral("--announce-bytes"), QString::number(300 * 1000 * 1000) },
            CaptureOutcome::Unreadable, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = handled.size();
        xcbOwnerCopy(c.args);
        StallProbe probe; // from the moment the owner holds the clipboard (starting it forks this process)
        EXPECT_EQ(outcomeAfter(before), c.outcome);
        EXPECT_LE(probe.longestGapMs(), kMaxStallMs);
        if (c.recordedLength > 0) {
            ASSERT_FALSE(store().read().isEmpty());
            EXPECT_EQ(store().read().first().text().size(), c.recordedLength);
        }
    }
    EXPECT_EQ(store().read().size(), 2);
}

// A hung owner costs its own clip only: the next copy is read at once.
TEST_F(CaptureOnX11, TheClipAfterAHungOwnerIsRecordedAtOnce)
{
    xcbOwnerCopy({ QStringLiteral("--never-answer") });
    QTest::qWait(200); // the reader is waiting on the hung owner
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(xclipCopy("after the hung owner"), CaptureOutcome::TextHandedToStore);
    EXPECT_LT(clock.elapsed(), X11ClipboardReader::kRequestTimeout.count());
    EXPECT_EQ(texts(), QStringList { QStringLiteral("after the hung owner") });
}

// A clip its owner never hands over is told to the user once a spell, by
// the owner's program name when its window gives it.
TEST_F(CaptureOnX11, AHungOwnerIsToldOnceByItsProgramName)
{
    struct Case {
        const char *name;
        QStringList args;
        int clips; // in a row, each from a new owner of the same program
        QString program;
    };
    const QString never = QStringLiteral("--never-answer");
    const Case cases[] = {
        { "named in WM_CLASS, twice", { never, QStringLiteral("--wm-class"), QStringLiteral("hungdemo") }, 2,
            QStringLiteral("hungdemo") },
        { "its process named by _NET_WM_PID", { never, QStringLiteral("--wm-pid") }, 1,
            QStringLiteral("xcb_clipboard_owner") },
        { "the window says nothing: the X server knows its process", { never }, 1,
            QStringLiteral("xcb_clipboard_owner") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        for (int i = 0; i < c.clips; ++i) {
            const qsizetype before = handled.size();
            xcbOwnerCopy(c.args);
            EXPECT_EQ(outcomeAfter(before), CaptureOutcome::Unreadable);
        }
        EXPECT_EQ(toasts.shown,
            QStringList { QStringLiteral("A clip from ") + c.program
                + QStringLiteral(" was not recorded: the program did not answer in 3 s") });
        EXPECT_EQ(xclipCopy("ends the spell"), CaptureOutcome::TextHandedToStore);
    }
    EXPECT_EQ(texts(), QStringList { QStringLiteral("ends the spell") });
}

// While capture is off no owner is asked for anything: the change arrives
// and is not recorded. Nor is the clip present when capture is switched on
// again; the next copy is read and recorded as usual.
TEST_F(CaptureOnX11, WhileCaptureIsOffNoClipIsRead)
{
    QProcess *paused = copyWhilePaused(QStringLiteral("copied while paused"));
    const qsizetype before = handled.size();
    QProcess *resumed = xcbOwnerCopy(
        { QStringLiteral("--log-requests"), QStringLiteral("--text"), QStringLiteral("copied after resuming") });
    EXPECT_EQ(outcomeAfter(before), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(handled.size(), before + 1);
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("copied after resuming"), QStringLiteral("before pausing") }));

    EXPECT_EQ(xclipCopy("the last copy"), CaptureOutcome::TextHandedToStore); // ends the owners
    EXPECT_EQ(requestsTo(paused), "");
    EXPECT_EQ(requestsTo(resumed), "TARGETS UTF8_STRING");
}

// A clip whose formats mark it secret is not read into the program: only
// its formats and marker values are asked for.
TEST_F(CaptureOnX11, TheTextOfAConcealedClipIsNeverAskedFor)
{
    struct Case {
        const char *name;
        QString format;
        CaptureOutcome outcome;
        std::string requests;
    };
    const QString hint = QStringLiteral("x-kde-passwordManagerHint");
    const Case cases[] = {
        { "password manager's secret", hint + QStringLiteral("=secret"), CaptureOutcome::Concealed,
            "TARGETS x-kde-passwordManagerHint" },
        { "concealed type", QStringLiteral("org.nspasteboard.ConcealedType="), CaptureOutcome::Concealed, "TARGETS" },
        { "transient type", QStringLiteral("org.nspasteboard.TransientType="), CaptureOutcome::Concealed, "TARGETS" },
        { "another hint", hint + QStringLiteral("=other"), CaptureOutcome::TextHandedToStore,
            "TARGETS x-kde-passwordManagerHint UTF8_STRING" },
    };
    QList<QProcess *> caseOwners;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = handled.size();
        caseOwners.append(xcbOwnerCopy({ QStringLiteral("--log-requests"), QStringLiteral("--text"),
            QStringLiteral("hunter2"), QStringLiteral("--format"), c.format }));
        EXPECT_EQ(outcomeAfter(before), c.outcome);
    }
    EXPECT_EQ(xclipCopy("the last copy"), CaptureOutcome::TextHandedToStore); // ends the owners
    for (qsizetype i = 0; i < caseOwners.size(); ++i)
        EXPECT_EQ(requestsTo(caseOwners[i]), cases[i].requests) << cases[i].name;
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("the last copy"), QStringLiteral("hunter2") }));
}

// A clip of an ignored program is not read at all: the owner is known from
// the X server (its window's class, its process through X-Resource, and for
// xclip the script that ran it), so not even its formats are asked for.
// Other programs' clips are recorded with the program's name.
TEST_F(CaptureOnX11, ClipsOfIgnoredProgramsAreNeverAskedFor)
{
    state.ignoredPrograms.write(ignoredProgramsToText(defaultIgnoredPrograms() << QStringLiteral("notes-app")));
    struct Case {
        const char *name;
        QStringList args;
        CaptureOutcome outcome;
        QString source;
    };
    const QString processName = QStringLiteral("--process-name");
    const Case cases[] = {
        { "KeePassXC by process", { processName, QStringLiteral("keepassxc") }, CaptureOutcome::IgnoredProgram, {} },
        { "KeePassXC by window class", { QStringLiteral("--wm-class"), QStringLiteral("KeePassXC") },
            CaptureOutcome::IgnoredProgram, {} },
        { "Bitwarden", { processName, QStringLiteral("bitwarden") }, CaptureOutcome::IgnoredProgram, {} },
        { "added by the user", { processName, QStringLiteral("notes-app") }, CaptureOutcome::IgnoredProgram, {} },
        { "another program", { processName, QStringLiteral("texteditor") }, CaptureOutcome::TextHandedToStore,
            QStringLiteral("texteditor") },
        { "a near name", { processName, QStringLiteral("keepassxc-cli2") }, CaptureOutcome::TextHandedToStore,
            QStringLiteral("keepassxc-cli2") },
    };
    QList<QProcess *> caseOwners;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = handled.size();
        caseOwners.append(xcbOwnerCopy(
            QStringList { QStringLiteral("--log-requests"), QStringLiteral("--text"), QString::fromLatin1(c.name) }
            + c.args));
        EXPECT_EQ(outcomeAfter(before), c.outcome);
        if (c.outcome == CaptureOutcome::TextHandedToStore) {
            ASSERT_FALSE(store().read().isEmpty());
            EXPECT_EQ(store().read().first().text(), QString::fromLatin1(c.name));
            EXPECT_EQ(store().read().first().source(), c.source);
        }
    }

    // `pass` copies with xclip, which goes to the background: the script
    // that waits to clear the clipboard, in the same process group, names it.
    TempFolder scripts;
    const QString pass = scripts.path(QStringLiteral("pass"));
    {
        QFile script(pass);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/bash\nprintf 'from pass' | xclip -selection clipboard\nsleep 600\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const qsizetype before = handled.size();
    auto *passRun = new QProcess;
    owners.append(passRun);
    passRun->start(QStringLiteral("setsid"), { pass }); // a group of its own, as a shell's job
    EXPECT_EQ(outcomeAfter(before), CaptureOutcome::IgnoredProgram);
    const auto endPass = qScopeGuard([group = passRun->processId()] { ::kill(-pid_t(group), SIGKILL); });

    EXPECT_EQ(xclipCopy("the last copy"), CaptureOutcome::TextHandedToStore); // ends the owners
    for (qsizetype i = 0; i < caseOwners.size(); ++i) {
        const bool ignored = cases[i].outcome == CaptureOutcome::IgnoredProgram;
        EXPECT_EQ(requestsTo(caseOwners[i]), ignored ? "" : "TARGETS UTF8_STRING") << cases[i].name;
    }
    EXPECT_FALSE(texts().contains(QStringLiteral("from pass")));
    EXPECT_TRUE(state.recentCopyingPrograms.read().contains(QStringLiteral("texteditor")));
}

// Through Qt's clipboard too: nothing is asked of an owner while capture is
// paused, and no text of a clip whose formats mark it secret.
TEST_F(CaptureThroughQt, PausedAndConcealedClipsAreNotRead)
{
    QProcess *paused = copyWhilePaused(QStringLiteral("copied while paused"));
    const qsizetype before = handled.size();
    QProcess *secret = xcbOwnerCopy({ QStringLiteral("--log-requests"), QStringLiteral("--text"),
        QStringLiteral("hunter2"), QStringLiteral("--format"), QStringLiteral("x-kde-passwordManagerHint=secret") });
    EXPECT_EQ(outcomeAfter(before), CaptureOutcome::Concealed);

    EXPECT_EQ(xclipCopy("the last copy"), CaptureOutcome::TextHandedToStore); // ends the owners
    EXPECT_EQ(requestsTo(paused), "");
    const QStringList asked = QString::fromStdString(requestsTo(secret)).split(QLatin1Char(' '));
    for (const char *textTarget : { "UTF8_STRING", "STRING", "TEXT", "text/plain", "text/plain;charset=utf-8" })
        EXPECT_FALSE(asked.contains(QLatin1String(textTarget))) << textTarget;
    EXPECT_TRUE(asked.contains(QStringLiteral("x-kde-passwordManagerHint")));
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("the last copy"), QStringLiteral("before pausing") }));
}

// A noisy picture whose PNG is larger than `bytes`.
QByteArray noisePngOver(qsizetype bytes)
{
    QImage image(256, 256, QImage::Format_RGB32);
    quint32 seed = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (seed = seed * 1664525u + 1013904223u) >> 8);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    EXPECT_GT(png.size(), bytes);
    return png;
}

// A text or image beyond the limit is dropped, however it is sent, without
// holding the UI thread; the next clip is recorded. Up to the limit is read.
TEST_F(CaptureWithSmallLimits, ClipsOverTheSizeLimitAreDropped)
{
    constexpr qsizetype limit = SmallLimitsClipboard::kLimit;
    struct Case {
        const char *name;
        QStringList args; // of the xcb owner; none: xclip offers a large PNG
        CaptureOutcome outcome;
    };
    const auto owner = [](qsizetype bytes, qsizetype chunk, qsizetype announced = -1) {
        QStringList args { QStringLiteral("--text-bytes"), QString::number(bytes), QStringLiteral("--incr-chunk"),
            QString::number(chunk) };
        if (announced >= 0)
            args << QStringLiteral("--announce-bytes") << QString::number(announced);
        return args;
    };
    const Case cases[] = {
        { "a text of the limit at once", owner(limit, limit), CaptureOutcome::TextHandedToStore },
        { "a text of the limit by INCR", owner(limit, 4096), CaptureOutcome::TextHandedToStore },
        { "a text over the limit at once", owner(limit + 1, 2 * limit), CaptureOutcome::Unreadable },
        { "INCR steps that run over the limit", owner(4 * limit, 4096, 1000), CaptureOutcome::Unreadable },
        { "INCR announcing more than the limit", owner(1000, 100, limit + 1), CaptureOutcome::Unreadable },
        { "an image over the limit", {}, CaptureOutcome::Unreadable },
    };
    const QByteArray bigPng = noisePngOver(limit);
    QStringList expected; // newest first
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = handled.size();
        if (c.args.isEmpty()) {
            StallProbe probe;
            EXPECT_EQ(xclipCopy(bigPng, QStringLiteral("image/png")), c.outcome);
            EXPECT_LE(probe.longestGapMs(), kMaxStallMs);
        } else {
            xcbOwnerCopy(c.args);
            StallProbe probe;
            EXPECT_EQ(outcomeAfter(before), c.outcome);
            EXPECT_LE(probe.longestGapMs(), kMaxStallMs);
        }
        const QString next = QStringLiteral("after ") + QString::fromLatin1(c.name);
        EXPECT_EQ(xclipCopy(next.toUtf8()), CaptureOutcome::TextHandedToStore);
        expected.prepend(next);
    }
    // The two texts of the limit are one entry (the same text twice).
    QStringList stored = texts();
    EXPECT_EQ(stored.removeIf([&](const QString &t) { return t.size() == limit; }), 1);
    EXPECT_EQ(stored.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(QDir(folder.path(QStringLiteral("data"))).entryList({ QStringLiteral("*.png") }).isEmpty());
    // Each dropped clip was told, since a recorded one came between them,
    // by the program the X server says made it.
    const auto told = [](const char *program) {
        return QStringLiteral("A clip from %1 was not recorded: it is larger than the size limit")
            .arg(QLatin1String(program));
    };
    EXPECT_EQ(toasts.shown,
        (QStringList {
            told("xcb_clipboard_owner"), told("xcb_clipboard_owner"), told("xcb_clipboard_owner"), told("xclip") }));
}

TEST_F(CaptureThroughQt, RecordsTextAndImagesAndSkipsConcealedClips)
{
    EXPECT_EQ(xclipCopy("through Qt"), CaptureOutcome::TextHandedToStore);
    EXPECT_EQ(xclipCopy(drawPng(QStringLiteral("Qt")), QStringLiteral("image/png")), CaptureOutcome::ImageRecorded);
    EXPECT_EQ(offerCopy({ QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--format"),
                  QStringLiteral("x-kde-passwordManagerHint=secret") }),
        CaptureOutcome::Concealed);
    ASSERT_EQ(store().read().size(), 2);
    EXPECT_EQ(store().read().last().text(), QStringLiteral("through Qt"));
}

} // namespace
