#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "pasteboard_channel.h"
#include "text_recognizer.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

// Tesseract takes a few seconds per image on a small, busy machine.
constexpr int kRecognitionTimeoutMs = 120000;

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

TEST_F(TextRecognition, MissingLanguageDataIsVisionError)
{
    const QString path = saveImage(QStringLiteral("text.png"), drawTextImage({ QStringLiteral("Hello") }));
    qputenv("TESSDATA_PREFIX", QFile::encodeName(folder.path(QStringLiteral("no-tessdata"))));
    const ChannelResult r = extractText(pathArgument(path));
    EXPECT_EQ(r.kind, ChannelResult::Kind::Error);
    EXPECT_EQ(r.error.code, QStringLiteral("VISION_ERROR"));
    EXPECT_TRUE(r.error.message.contains(QStringLiteral("no-tessdata"))) << r.error.message.toStdString();

    // Good data again: the next call recognises normally.
    TearDown();
    const ChannelResult again = extractText(pathArgument(path));
    ASSERT_TRUE(again.ok()) << again.error.message.toStdString();
    EXPECT_EQ(again.value.toString(), QStringLiteral("Hello"));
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
