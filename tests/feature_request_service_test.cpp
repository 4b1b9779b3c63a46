#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "loopback_http_server.h"
#include "services/feature_request_service.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;
using namespace std::chrono_literals;

namespace {

// The content is just 'x' repeated: the payload checks go by the given mime and the size, so no
// real image is needed.
FeatureRequestAttachment image(const QString &name, qsizetype size, const QString &mime = QStringLiteral("image/png"))
{
    return { name, mime, QByteArray(size, 'x') };
}

// pngs(4) gives 0.png to 3.png of 10 bytes, so their number is the one thing that can be refused.
QList<FeatureRequestAttachment> pngs(int count)
{
    QList<FeatureRequestAttachment> list;
    for (int i = 0; i < count; ++i)
        list.append(image(QStringLiteral("%1.png").arg(i), 10));
    return list;
}

const QString kVersion = QStringLiteral("1.2.3");
const QString kOs = QStringLiteral("Debian GNU/Linux 12 (bookworm)");

} // namespace

// ---- Building the request ------------------------------------------------

TEST(FeatureRequestPayload, ChecksTheLimitsInOrder)
{
    const QString blanks = QStringLiteral(" \n\t \r\n ");
    // Some rows break two rules to show which is reported: four images without text give the text
    // error, and a webp of 5242881 bytes gives the mime error. The size limit is 5 * 1024 * 1024 =
    // 5242880 bytes, which is still accepted.
    const struct {
        const char *name;
        QString text;
        QList<FeatureRequestAttachment> images;
        QString error; // empty: accepted
    } cases[] = {
        { "empty text", QString(), {}, QStringLiteral("text: required") },
        { "blank text", blanks, {}, QStringLiteral("text: required") },
        { "5000 after trimming", blanks + QString(5000, u'a') + blanks, {}, {} },
        { "5001", QString(5001, u'a'), {}, QStringLiteral("text: too long") },
        { "text before images", QString(), pngs(4), QStringLiteral("text: required") },
        { "3 images", QStringLiteral("hi"), pngs(3), {} },
        { "4 images", QStringLiteral("hi"), pngs(4), QStringLiteral("images: too many") },
        { "too many before any is looked at", QStringLiteral("hi"),
            { image("a.gif", 10, "image/gif"), image("b.png", 10), image("c.png", 10), image("d.png", 10) },
            QStringLiteral("images: too many") },
        { "jpeg", QStringLiteral("hi"), { image("a.jpg", 10, "image/jpeg") }, {} },
        { "exactly 5 MiB", QStringLiteral("hi"), { image("a.png", 5242880) }, {} },
        { "one byte more", QStringLiteral("hi"), { image("a.png", 5242881) }, QStringLiteral("images[0]: too large") },
        { "images in order", QStringLiteral("hi"), { image("a.png", 5242881), image("b.gif", 10, "image/gif") },
            QStringLiteral("images[0]: too large") },
        { "type at its position", QStringLiteral("hi"), { image("a.png", 10), image("b.gif", 10, "image/gif") },
            QStringLiteral("images[1]: mime not allowed") },
        { "type before size", QStringLiteral("hi"), { image("a.webp", 5242881, "image/webp") },
            QStringLiteral("images[0]: mime not allowed") },
    };
    for (const auto &c : cases) {
        const FeatureRequestPayloadResult r = FeatureRequestService::buildPayload(c.text, {}, c.images, kVersion, kOs);
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.payload.has_value(), c.error.isEmpty()) << c.name;
    }
}

TEST(FeatureRequestPayload, EmailIsTrimmedAndLeftOutWhenBlank)
{
    const auto email = [](const QString &typed) {
        return FeatureRequestService::buildPayload(QStringLiteral("hi"), typed, {}, kVersion, kOs)
            .payload->toJsonUtf8();
    };
    // A blank address drops the key altogether, while an empty image list stays as [].
    EXPECT_EQ(email(QStringLiteral("  \n ")),
        QByteArray(R"j({"text":"hi","app_version":"1.2.3","os_version":)j"
                   R"j("Debian GNU/Linux 12 (bookworm)","images":[]})j"));
    // The address is trimmed but not judged; one without an @ goes out as typed.
    EXPECT_TRUE(email(QStringLiteral(" not an address ")).endsWith(R"j("images":[],"email":"not an address"})j"));
}

TEST(FeatureRequestPayload, BodyBytesOfARequestWithAnImage)
{
    // Seven bytes are two groups of three and one over, so the expected base64 ends in == and the
    // padding is covered too.
    const FeatureRequestAttachment shot { QStringLiteral("shot.png"), QStringLiteral("image/png"),
        QByteArray("\x89PNG\r\n\x1a", 7) };
    const FeatureRequestPayloadResult r = FeatureRequestService::buildPayload(
        QStringLiteral("  Add a \"dark\" mode — é\n"), QStringLiteral(" me@example.com "), { shot }, kVersion, kOs);
    ASSERT_TRUE(r.payload) << r.error.toStdString();
    EXPECT_EQ(r.payload->toJsonUtf8(),
        QByteArray(R"j({"text":"Add a \"dark\" mode — é","app_version":"1.2.3",)j"
                   R"j("os_version":"Debian GNU/Linux 12 (bookworm)","images":[{"name":"shot.png",)j"
                   R"j("mime":"image/png","data_b64":"iVBORw0KGg=="}],"email":"me@example.com"})j"));
}

// ---- Sending -------------------------------------------------------------

TEST(FeatureRequestAddress, OnlyHttpsOrLoopbackHttp)
{
    const struct {
        const char *url;
        bool allowed;
    } cases[] = {
        { "https://tavelo.morvane.app/api/v1/requests", true },
        { "http://127.0.0.1:8080/api/v1/requests", true },
        { "http://127.10.0.3/api/v1/requests", true },
        { "http://[::1]:9000/api/v1/requests", true },
        { "http://localhost/api/v1/requests", true },
        { "http://LocalHost/api/v1/requests", true },
        { "http://tavelo.morvane.app/api/v1/requests", false },
        { "http://10.0.0.1/api/v1/requests", false },
        { "http://127.0.0.1.example.com/api/v1/requests", false },
        { "http://localhost.example.com/api/v1/requests", false },
        { "ftp://127.0.0.1/api/v1/requests", false },
        { "file:///api/v1/requests", false },
        { "/api/v1/requests", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAllowedFeatureRequestUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

// Each test gets its own server, a clock that stands still until the test moves it, and no earlier
// send.
class FeatureRequestSend : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listening());
        qputenv("TAVELO_FEATURE_REQUEST_BASE_URL", QStringLiteral("http://127.0.0.1:%1/").arg(server.port()).toUtf8());
        FeatureRequestService::setTimeouts({});
        FeatureRequestService::setClock([this] { return clock; });
        FeatureRequestService::forgetLastSend();
    }
    void TearDown() override
    {
        qunsetenv("TAVELO_FEATURE_REQUEST_BASE_URL");
        // The lambda from SetUp() points to this fixture and must not outlive it.
        FeatureRequestService::setClock({});
        FeatureRequestService::forgetLastSend();
    }
    static SubmitResult send(const QString &text = QStringLiteral("Please add a dark mode"))
    {
        return await(FeatureRequestService::submit(text, QStringLiteral("me@example.com"),
            { { QStringLiteral("a.png"), QStringLiteral("image/png"), "ab" } }, kVersion, kOs));
    }

    LoopbackHttpServer server;
    std::chrono::steady_clock::time_point clock = std::chrono::steady_clock::now();
};

TEST_F(FeatureRequestSend, PostsTheJsonBodyToTheRequestsPath)
{
    server.respond(201, "{}", "application/json");
    ASSERT_EQ(send(), SubmitResult::Ok);
    ASSERT_EQ(server.rawRequests().size(), 1);
    const QByteArray raw = server.rawRequests().first();
    EXPECT_TRUE(raw.startsWith("POST /api/v1/requests HTTP/1.1\r\n")) << raw.left(80).toStdString();
    EXPECT_TRUE(raw.toLower().contains("\r\ncontent-type: application/json; charset=utf-8\r\n"));
    // Skips the four bytes of the blank line that ends the headers.
    const QByteArray body = raw.mid(raw.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(body,
        QByteArray(R"j({"text":"Please add a dark mode","app_version":"1.2.3","os_version":)j"
                   R"j("Debian GNU/Linux 12 (bookworm)","images":[{"name":"a.png","mime":"image/png",)j"
                   R"j("data_b64":"YWI="}],"email":"me@example.com"})j"));
}

TEST_F(FeatureRequestSend, MapsTheStatus)
{
    // Only 201 is a success; a 200 fails even though its body says ok.
    const struct {
        int status;
        SubmitResult expected;
    } cases[] = {
        { 201, SubmitResult::Ok },
        { 429, SubmitResult::RateLimited },
        { 200, SubmitResult::Failed },
        { 500, SubmitResult::Failed },
        { 302, SubmitResult::Failed },
        { 400, SubmitResult::Failed },
    };
    for (const auto &c : cases) {
        server.respond(c.status, "{\"ok\":true}", "application/json");
        EXPECT_EQ(send(), c.expected) << c.status;
    }
    // One request per row, six in all: the 201 in the first row starts the pause and the clock
    // stands still, yet submit() sends the others. Holding back during the pause is left to the
    // caller.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST_F(FeatureRequestSend, OnlyASuccessStartsThePause)
{
    EXPECT_FALSE(FeatureRequestService::cooldownRemaining()) << "nothing sent in this run";
    server.respond(429, "");
    ASSERT_EQ(send(), SubmitResult::RateLimited);
    EXPECT_FALSE(FeatureRequestService::cooldownRemaining());
    server.respond(500, "");
    ASSERT_EQ(send(), SubmitResult::Failed);
    EXPECT_FALSE(FeatureRequestService::cooldownRemaining());

    server.respond(201, "");
    ASSERT_EQ(send(), SubmitResult::Ok);
    // The pause lasts 60000 ms: 60000 - 1500 leaves 58500, and 58499 more leave 1. At exactly
    // 60000 the result is empty, not zero.
    clock += 1500ms;
    ASSERT_TRUE(FeatureRequestService::cooldownRemaining());
    EXPECT_EQ(*FeatureRequestService::cooldownRemaining(), 58500ms);
    clock += 58499ms;
    EXPECT_EQ(FeatureRequestService::cooldownRemaining(), std::optional(1ms));
    clock += 1ms;
    EXPECT_FALSE(FeatureRequestService::cooldownRemaining());

    ASSERT_EQ(send(), SubmitResult::Ok);
    FeatureRequestService::forgetLastSend(); // a new run
    EXPECT_FALSE(FeatureRequestService::cooldownRemaining());
}

TEST_F(FeatureRequestSend, AnInvalidRequestIsNotSent)
{
    server.respond(201, "");
    // The server would answer 201, so Failed can come only from the check of the text, before a
    // connection is opened.
    EXPECT_EQ(send(QStringLiteral("   ")), SubmitResult::Failed);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(FeatureRequestSend, AServerThatNeverAnswersTimesOut)
{
    server.setMode(LoopbackHttpServer::Mode::Silent);
    // Short limits keep the test quick; the bound of 5000 ms below leaves room for a slow machine.
    FeatureRequestService::setTimeouts({ 1000ms, 1000ms });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(send(), SubmitResult::Failed);
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_EQ(server.rawRequests().size(), 1) << "the whole request arrived";
}

TEST_F(FeatureRequestSend, HangUpAndRefusedConnectionFail)
{
    server.setMode(LoopbackHttpServer::Mode::Hangup);
    EXPECT_EQ(send(), SubmitResult::Failed);

    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Port 0 let the system pick a free port. It has to be read before close(), since serverPort()
    // gives 0 afterwards, and nothing listens on it by the time send() connects.
    qputenv("TAVELO_FEATURE_REQUEST_BASE_URL", QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()).toUtf8());
    closed.close();
    EXPECT_EQ(send(), SubmitResult::Failed);
}

TEST(FeatureRequestPlainHttp, ToAnotherMachineNothingIsSent)
{
    // An address of this machine that is not loopback stands for another machine, so no outside
    // host is needed. The last one found is used.
    QHostAddress own;
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            own = a;
    if (own.isNull())
        GTEST_SKIP() << "this machine has no address besides loopback";
    // Listens on all IPv4 addresses; bound to loopback alone, it could not be reached at "own",
    // and zero connections would prove nothing.
    LoopbackHttpServer server { QHostAddress(QHostAddress::AnyIPv4) };
    ASSERT_TRUE(server.listening());
    server.respond(201, "");
    QNetworkAccessManager network;
    const QUrl url(QStringLiteral("http://%1:%2/api/v1/requests").arg(own.toString()).arg(server.port()));
    // Goes straight to postFeatureRequest(), so the rule holds for the posting itself and not just
    // for submit().
    EXPECT_EQ(await(postFeatureRequest(network, url, "{}", {})), SubmitResult::Failed);
    // Runs the event loop a little longer, so that a late connection would still be counted.
    QTest::qWait(200);
    EXPECT_EQ(server.connections(), 0);

    // The same server is reachable, so it is the address that was refused.
    const QUrl loopback(QStringLiteral("http://127.0.0.1:%1/api/v1/requests").arg(server.port()));
    EXPECT_EQ(await(postFeatureRequest(network, loopback, "{}", {})), SubmitResult::Ok);
    EXPECT_EQ(server.connections(), 1);
}
