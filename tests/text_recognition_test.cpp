#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>

#include "capture/app_state.h"
#include "capture/ocr_queue.h"
#include "history/history_store.h"
#include "host_test_support.h"
#include "one_run.h"
#include "pasteboard_channel.h"
#include "png_bytes.h"
#include "text_recognizer.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// Tesseract takes a few seconds per image on a small machine, minutes for
// a large one when the cores are shared: a deadline for a failure only.
constexpr int kRecognitionTimeoutMs = 600000;

class TextRecognition : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.dir.isValid());
        m_savedPrefix = qgetenv("TESSDATA_PREFIX");
        m_hadPrefix = qEnvironmentVariableIsSet("TESSDATA_PREFIX");
        registry.setHandler(channels::kPasteboard, pasteboardChannelHandler());
    }
    void TearDown() override
    {
        if (m_hadPrefix)
            qputenv("TESSDATA_PREFIX", m_savedPrefix);
        else
            qunsetenv("TESSDATA_PREFIX");
    }

    QString saveImage(const QString &name, const QImage &image)
    {
        const QString path = folder.path(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    ChannelResult extractText(const QVariant &arguments)
    {
        const auto result = callChannel(
            registry, channels::kPasteboard, QStringLiteral("extractText"), arguments, kRecognitionTimeoutMs);
        EXPECT_TRUE(result.has_value()) << "no reply";
        return result.value_or(ChannelResult::failure(QStringLiteral("TEST"), QStringLiteral("no reply")));
    }

    static QVariantMap pathArgument(const QString &path) { return { { QStringLiteral("path"), path } }; }

    TempFolder folder;
    ChannelRegistry registry;

private:
    QByteArray m_savedPrefix;
    bool m_hadPrefix = false;
};

} // namespace

TEST_F(TextRecognition, TwoLinesComeBackJoinedByOneNewline)
{
    const QString path = saveImage(QStringLiteral("two lines.png"),
        drawTextImage({ QStringLiteral("Meeting notes for Friday"), QStringLiteral("Call the bakery at noon") }));
    const ChannelResult r = extractText(pathArgument(path));
    ASSERT_TRUE(r.ok()) << r.error.code.toStdString() << ": " << r.error.message.toStdString();
    EXPECT_EQ(r.value.toString(), QStringLiteral("Meeting notes for Friday\nCall the bakery at noon"));
}

TEST_F(TextRecognition, ImageWithoutTextGivesEmptyString)
{
    QImage blank(640, 400, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const ChannelResult r = extractText(pathArgument(saveImage(QStringLiteral("blank.png"), blank)));
    ASSERT_TRUE(r.ok()) << r.error.message.toStdString();
    EXPECT_EQ(r.value.typeId(), QMetaType::QString);
    EXPECT_EQ(r.value.toString(), QString());
}

// Transparent screenshots are read as they look: dark text over white.
TEST_F(TextRecognition, TransparentBackgroundReadsAsWhite)
{
    QImage image(900, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(36);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(40, 90, QStringLiteral("Transparent corners"));
    }
    const ChannelResult r = extractText(pathArgument(saveImage(QStringLiteral("alpha.png"), image)));
    ASSERT_TRUE(r.ok()) << r.error.message.toStdString();
    EXPECT_EQ(r.value.toString(), QStringLiteral("Transparent corners"));
}

TEST_F(TextRecognition, UnreadableFilesAreBadImage)
{
    const QString textFile = folder.path(QStringLiteral("notes.png"));
    QFile file(textFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just some text, not an image\n");
    file.close();
    QFile truncated(folder.path(QStringLiteral("truncated.png")));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    QFile whole(saveImage(QStringLiteral("whole.png"), drawTextImage({ QStringLiteral("cut") })));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    truncated.write(whole.read(40)); // the header only
    truncated.close();

    const QStringList paths { textFile, folder.path(QStringLiteral("missing.png")), truncated.fileName(),
        folder.path(QString()) };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const ChannelResult r = extractText(pathArgument(path));
        EXPECT_EQ(r.kind, ChannelResult::Kind::Error);
        EXPECT_EQ(r.error.code, QStringLiteral("BAD_IMAGE"));
        EXPECT_EQ(r.error.message, QStringLiteral("unreadable: ") + path);
        EXPECT_FALSE(r.error.details.isValid());
    }
}

namespace {

// The start of a 16-bit RGBA PNG of the given size: a valid header and the
// first compressed rows, enough for its size and format to be read.
QByteArray largeDeepPngStart(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 16; // bits per channel
    header[9] = 6; // RGBA
    const QByteArray rows = qCompress(QByteArray(4 * (1 + width * 8), '\0')).mid(4); // zlib stream
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", rows);
}

} // namespace

// What each kind of image file is answered with. The large ones are larger
// than recognition needs: they are reduced while decoding (a 32-bit PNG) or
// after a full decode (a 1-bit PNG), and one too large to decode within the
// memory allowed is refused as a passing condition, not as a bad image.
TEST_F(TextRecognition, EachKindOfImageFileGetsItsAnswer)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path)> write;
        QString text; // expected text, when `code` is empty
        QString code = {}; // expected error code
    };
    const auto writeBytes = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const auto savePng = [](const QString &path, const QImage &image) { ASSERT_TRUE(image.save(path, "PNG")); };
    const Case cases[] = {
        { "small image with text",
            [&](const QString &path) { savePng(path, drawTextImage({ QStringLiteral("Invoice number 4711") })); },
            QStringLiteral("Invoice number 4711") },
        { "one pixel",
            [&](const QString &path) {
                QImage dot(1, 1, QImage::Format_RGB32);
                dot.fill(Qt::black);
                savePng(path, dot);
            },
            QString() },
        { "random bytes",
            [&](const QString &path) {
                QByteArray noise(4096, '\0');
                QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
                writeBytes(path, noise);
            },
            {}, QStringLiteral("BAD_IMAGE") },
        { "PNG cut off in its image data",
            [&](const QString &path) {
                QImage noisy(800, 600, QImage::Format_RGB32);
                QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(noisy.bits()), 800 * 600);
                const QString whole = path + QStringLiteral(".whole");
                savePng(whole, noisy);
                QFile file(whole);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                writeBytes(path, file.read(file.size() / 2)); // the header reads, the rows do not
            },
            {}, QStringLiteral("BAD_IMAGE") },
        { "no bytes", [&](const QString &path) { writeBytes(path, QByteArray()); }, {}, QStringLiteral("BAD_IMAGE") },
        // Text 48 px high, as on a screen at 300 %; about 30 px once reduced.
        { "8000 x 6000 with large text",
            [&](const QString &path) {
                savePng(path,
                    drawTextImage(
                        { QStringLiteral("Quarterly report for the northern region") }, QSize(8000, 6000), 48));
            },
            QStringLiteral("Quarterly report for the northern region") },
        // One bit per pixel keeps this cheap to draw; 200 px text is about 50 px once reduced.
        { "20000 x 20000 mostly blank with one word",
            [&](const QString &path) {
                QImage page(20000, 20000, QImage::Format_Mono);
                page.setColorTable({ qRgb(255, 255, 255), qRgb(0, 0, 0) });
                page.fill(0);
                QPainter painter(&page);
                QFont font(QStringLiteral("DejaVu Sans"));
                font.setPixelSize(200);
                painter.setFont(font);
                painter.setPen(Qt::color1); // a 1-bit image takes the bit, not a colour
                painter.drawText(9000, 10000, QStringLiteral("Harbour"));
                painter.end();
                savePng(path, page);
            },
            QStringLiteral("Harbour") },
        { "30000 x 30000 at 16 bits per channel",
            [&](const QString &path) { writeBytes(path, largeDeepPngStart(30000, 30000)); }, {},
            QStringLiteral("RESOURCE_LIMIT") },
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.path(QStringLiteral("case%1.png").arg(++index));
        c.write(path);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const ChannelResult r = extractText(pathArgument(path));
        if (c.code.isEmpty()) {
            ASSERT_TRUE(r.ok()) << r.error.code.toStdString() << ": " << r.error.message.toStdString();
            EXPECT_EQ(r.value.typeId(), QMetaType::QString);
            EXPECT_EQ(r.value.toString(), c.text);
        } else {
            EXPECT_EQ(r.kind, ChannelResult::Kind::Error);
            EXPECT_EQ(r.error.code, c.code) << r.error.message.toStdString();
            EXPECT_TRUE(r.error.message.endsWith(path)) << r.error.message.toStdString();
        }
        QFile::remove(path);
    }
}

TEST_F(TextRecognition, BadArgumentsAreRejectedAtOnce)
{
    const QVariant cases[] = {
        QVariant(),
        QVariant(QStringLiteral("/tmp/a.png")),
        QVariant(QVariantMap {}),
        QVariant(QVariantMap { { QStringLiteral("path"), 42 } }),
        QVariant(QVariantMap { { QStringLiteral("path"), QVariant() } }),
        QVariant(QVariantMap { { QStringLiteral("file"), QStringLiteral("/tmp/a.png") } }),
    };
    for (const QVariant &arguments : cases) {
        SCOPED_TRACE(arguments.typeName() ? arguments.typeName() : "null");
        const auto r = callChannel(registry, channels::kPasteboard, QStringLiteral("extractText"), arguments);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->kind, ChannelResult::Kind::Error);
        EXPECT_EQ(r->error.code, QStringLiteral("BAD_ARGS"));
        EXPECT_EQ(r->error.message, QStringLiteral("path required"));
    }
}

// The installation, not the image, is at fault: the reply says so, so that
// the image is not taken as one without text.
TEST_F(TextRecognition, MissingLanguageDataIsEngineUnavailable)
{
    const QString path = saveImage(QStringLiteral("text.png"), drawTextImage({ QStringLiteral("Hello") }));
    qputenv("TESSDATA_PREFIX", QFile::encodeName(folder.path(QStringLiteral("no-tessdata"))));
    const ChannelResult r = extractText(pathArgument(path));
    EXPECT_EQ(r.kind, ChannelResult::Kind::Error);
    EXPECT_EQ(r.error.code, QStringLiteral("ENGINE_UNAVAILABLE"));
    EXPECT_TRUE(r.error.message.contains(QStringLiteral("no-tessdata"))) << r.error.message.toStdString();

    // Good data again: the next call recognises normally.
    TearDown();
    const ChannelResult again = extractText(pathArgument(path));
    ASSERT_TRUE(again.ok()) << again.error.message.toStdString();
    EXPECT_EQ(again.value.toString(), QStringLiteral("Hello"));
}

// The queue over the real recognition: while the language data cannot be
// loaded (TESSDATA_PREFIX at an empty folder) no image is marked done; the
// next start, with the data back, reads them. An image too large to decode
// is asked twice in that run and then done without text.
TEST_F(TextRecognition, ImagesWaitForTheNextStartWhileTheLanguageDataIsMissing)
{
    OneRun app;
    app.channels.setHandler(channels::kPasteboard, pasteboardChannelHandler());
    HistoryStore &store = app.state.historyStore();
    await(store.getData());
    const QString hello = saveImage(QStringLiteral("hello.png"), drawTextImage({ QStringLiteral("Hello") }));
    // 60000 x 60000 pixels of 16-bit grey: 7 GB decoded, past what a decode may take.
    const QString huge = folder.path(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngFile({ pngHeader(60000, 60000, 16, 0), pngChunk("IDAT", zlibStream(QByteArray(1, '\0'))) }));
    }
    ASSERT_EQ(extractText(pathArgument(huge)).error.code, QStringLiteral("RESOURCE_LIMIT"));
    store.addImageFromPath(huge);
    store.addImageFromPath(hello);
    const auto record = [&](const QString &path) {
        for (const ClipboardItem &item : store.read())
            if (item.text() == path)
                return item;
        return ClipboardItem();
    };

    const QString empty = folder.path(QStringLiteral("empty-tessdata"));
    ASSERT_TRUE(QDir().mkpath(empty));
    qputenv("TESSDATA_PREFIX", QFile::encodeName(empty));
    app.state.ocrQueue().enqueue(hello);
    app.state.ocrQueue().enqueue(huge);
    ASSERT_TRUE(waitUntil([&] { return !app.state.ocrQueue().draining(); }, kRecognitionTimeoutMs));
    EXPECT_TRUE(app.state.ocrQueue().unsupported());
    EXPECT_FALSE(record(hello).ocrDone());
    EXPECT_FALSE(record(huge).ocrDone());

    TearDown(); // the language data is found again
    OcrQueue nextStart(app.state);
    nextStart.enqueue(hello);
    nextStart.enqueue(huge);
    ASSERT_TRUE(waitUntil([&] { return !nextStart.draining(); }, kRecognitionTimeoutMs));
    EXPECT_TRUE(record(hello).ocrDone());
    EXPECT_EQ(record(hello).ocrText(), QStringLiteral("Hello"));
    EXPECT_TRUE(record(huge).ocrDone());
    EXPECT_EQ(record(huge).ocrText(), QString());
}

TEST_F(TextRecognition, SeveralCallsInFlightEachGetTheirOwnText)
{
    const QStringList words { QStringLiteral("Apple"), QStringLiteral("Orange"), QStringLiteral("Banana") };
    auto results = std::make_shared<QMap<int, ChannelResult>>();
    for (int i = 0; i < words.size(); ++i) {
        const QString path = saveImage(QStringLiteral("word%1.png").arg(i), drawTextImage({ words.at(i) }));
        registry.invokeMethod(channels::kPasteboard, QStringLiteral("extractText"), pathArgument(path), nullptr,
            [results, i](const ChannelResult &r) { results->insert(i, r); });
    }
    ASSERT_TRUE(waitUntil([&] { return results->size() == words.size(); }, kRecognitionTimeoutMs));
    for (int i = 0; i < words.size(); ++i) {
        ASSERT_TRUE(results->value(i).ok());
        EXPECT_EQ(results->value(i).value.toString(), words.at(i));
    }
}

TEST_F(TextRecognition, UnknownMethodIsNotImplemented)
{
    const auto r = callChannel(registry, channels::kPasteboard, QStringLiteral("readText"), pathArgument(QString()));
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->missing());
}

// Dropping the recognizer while it works neither crashes nor calls back.
TEST(TextRecognizerLifetime, DestroyedWhileWorkingDropsTheCallback)
{
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("busy.png"));
    ASSERT_TRUE(drawTextImage({ QStringLiteral("Busy"), QStringLiteral("Working") }).save(path));
    bool called = false;
    {
        TextRecognizer recognizer;
        recognizer.recognize(path, [&](const RecognitionOutcome &) { called = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
