/*
 * Tests the update check in three layers. The first group hands feed text to parseAppcast and
 * evaluateAppcast with no network, the second fetches feeds over HTTP with checkForUpdates, and
 * the third goes through UpdateChecker, which passes its answers to a presenter. Feeds are mostly
 * built by appcast() and served by a loopback server that can also stay silent or hang up. The
 * first two groups have state of their own per case, while UpdateChecker and its server are
 * shared, so the Updater fixture resets them before each case.
 */
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

#include "loopback_http_server.h"
#include "services/appcast.h"
#include "services/update_check.h"
#include "services/update_checker.h"
#include "test_support.h"

using namespace tavelo;
using namespace tavelo::testing;
using namespace std::chrono_literals;

namespace {

using Kind = UpdateCheckResult::Kind;

// An appcast with one item per version, each with a download of its own.
QByteArray appcast(const QStringList &versions)
{
    QByteArray xml = R"xml(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Tavelo</title>
)xml";
    // Items keep the order of the list, so a case decides whether the newest comes first or last.
    // One arg() call fills all three %1 marks. An empty list leaves a channel with a title and no
    // items, which is still well-formed.
    for (const QString &v : versions)
        xml += QStringLiteral("<item><title>Version %1</title><sparkle:version>%1</sparkle:version>"
                              "<enclosure url=\"https://downloads.example/tavelo-%1.tar.gz\" length=\"10\" "
                              "type=\"application/octet-stream\"/></item>\n")
                   .arg(v)
                   .toUtf8();
    return xml + "</channel></rss>\n";
}

// Each level repeats the one before 16 times, so d stands for 16 * 16 * 16 = 4096 copies of a and
// the title for 16384. The item also has version 9.0, so a reader that merely skipped the title
// would find an update instead of failing.
const QByteArray kBillionLaughs = R"xml(<?xml version="1.0"?>
<!DOCTYPE rss [
 <!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
 <!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">
]>
<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>&d;&d;&d;&d;</title><sparkle:version>9.0</sparkle:version></item></channel></rss>)xml";

// The title refers to a local file through an external entity. The rest is a complete feed with
// version 9.0, so only the entity can be the reason to refuse it.
const QByteArray kExternalEntity = R"xml(<?xml version="1.0"?>
<!DOCTYPE rss [ <!ENTITY x SYSTEM "file:///etc/passwd"> ]>
<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>&x;</title><sparkle:version>9.0</sparkle:version></item></channel></rss>)xml";

} // namespace

// ---- Reading feeds -------------------------------------------------------

TEST(Appcast, ReadsVersionsAndLinksInTheirForms)
{
    // One item for each way a feed can carry its data: child elements, attributes of the
    // enclosure, a plain link in place of an enclosure, and links with other schemes.
    const QByteArray xml = R"xml(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>Element</title><sparkle:version>1.2</sparkle:version>
  <enclosure url="https://d.example/a.tgz"/><sparkle:releaseNotesLink>https://d.example/notes</sparkle:releaseNotesLink></item>
<item><title>Attributes</title>
  <enclosure url="/files/b.tgz" sparkle:version="45" sparkle:shortVersionString="1.3.1"/></item>
<item><title>Link only</title><link>https://d.example/c</link><sparkle:shortVersionString>1.4</sparkle:shortVersionString></item>
<item><title>Hostile links</title><sparkle:version>1.5</sparkle:version>
  <enclosure url="javascript:alert(1)"/><link>file:///etc/passwd</link></item>
</channel></rss>)xml";
    // The second argument is the feed's own address, which relative links are resolved against.
    const AppcastParseResult parsed = parseAppcast(xml, QUrl(QStringLiteral("https://feed.example/x/appcast.xml")));
    ASSERT_TRUE(parsed.feed) << parsed.error.toStdString();
    const QList<AppcastItem> &items = parsed.feed->items;
    // ASSERT, because the items are indexed below.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].version, QStringLiteral("1.2"));
    EXPECT_EQ(items[0].downloadUrl, QUrl(QStringLiteral("https://d.example/a.tgz")));
    EXPECT_EQ(items[0].releaseNotesUrl, QUrl(QStringLiteral("https://d.example/notes")));
    // The display version is what VERSION is compared with; a relative link is the feed's.
    EXPECT_EQ(items[1].version, QStringLiteral("1.3.1"));
    // The path starts with a slash, so it replaces the whole path of the feed address:
    // /x/appcast.xml gives way to /files/b.tgz on the same host.
    EXPECT_EQ(items[1].downloadUrl, QUrl(QStringLiteral("https://feed.example/files/b.tgz")));
    EXPECT_EQ(items[2].version, QStringLiteral("1.4"));
    // Without an enclosure the item's link element serves as the download.
    EXPECT_EQ(items[2].downloadUrl, QUrl(QStringLiteral("https://d.example/c")));
    EXPECT_EQ(items[3].version, QStringLiteral("1.5"));
    // The item itself stays in the list with its version; only its links are dropped.
    EXPECT_TRUE(items[3].downloadUrl.isEmpty()) << "only http(s) links are offered";
}

TEST(Appcast, NewestIsByVersionOrder)
{
    const AppcastParseResult parsed = parseAppcast(appcast({ "1.9", "1.10", "1.2.0", "1.10.0" }));
    ASSERT_TRUE(parsed.feed);
    ASSERT_TRUE(parsed.feed->newest());
    // Parts compare as numbers, so 1.10 is above 1.9, which text order would put last. 1.10 and
    // 1.10.0 are the same release; normalized() drops trailing zeros, so either item may be the
    // one returned.
    EXPECT_EQ(parsed.feed->newest()->versionNumber().normalized(), QVersionNumber(1, 10));
}

TEST(Appcast, RefusesWhatIsNotAReadableFeed)
{
    // Covers text that is not well-formed as well as well-formed documents that are no usable
    // feed. The cut-off row ends inside the title of its item, leaving item, channel and rss open.
    const struct {
        const char *name;
        QByteArray document;
    } cases[] = {
        { "empty", "" },
        { "not xml", "this is not a feed" },
        { "html page", "<html><body>Not found</body></html>" },
        { "cut off", appcast({ "2.0" }).left(180) },
        { "entity expansion", kBillionLaughs },
        { "external entity", kExternalEntity },
        { "undeclared entity", "<rss><channel><item><title>&nope;</title></item></channel></rss>" },
        { "no channel", "<rss version=\"2.0\"></rss>" },
        { "items without versions", "<rss><channel><item><title>x</title></item><item/></channel></rss>" },
        { "version is not a number",
            "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
            "<item><sparkle:version>latest</sparkle:version></item></channel></rss>" },
    };
    for (const auto &c : cases) {
        const AppcastParseResult parsed = parseAppcast(c.document);
        // A refusal has two halves: no feed, and a message that says why.
        EXPECT_FALSE(parsed.feed) << c.name;
        EXPECT_FALSE(parsed.error.isEmpty()) << c.name;
    }
}

TEST(Appcast, AChannelWithoutItemsIsAFeedWithNothingNewer)
{
    // The counterpart to the refused feed whose items have no version: a channel with no items at
    // all is valid, and the check ends as up to date rather than failed.
    const UpdateCheckResult r = evaluateAppcast(appcast({}), {}, QStringLiteral("1.0"));
    EXPECT_EQ(r.kind, Kind::UpToDate);
}

TEST(Appcast, ComparesWithTheRunningVersionByVersionOrder)
{
    // Missing parts count as zero, so 1.9 and 1.9.0 are equal whichever side runs. An older first
    // entry must not hide a newer second one, and a running version that cannot be read is a
    // failure, not an update.
    const struct {
        const char *current;
        QStringList feed;
        Kind expected;
    } cases[] = {
        { "1.9", { "1.10" }, Kind::UpdateAvailable },
        { "1.9", { "1.9" }, Kind::UpToDate },
        { "1.9", { "1.9.0" }, Kind::UpToDate },
        { "1.9.0", { "1.9" }, Kind::UpToDate },
        { "1.10", { "1.9" }, Kind::UpToDate },
        { "0.1.0", { "0.0.9", "0.1.1" }, Kind::UpdateAvailable },
        { "2.0.0", { "1.99.99" }, Kind::UpToDate },
        { "not a version", { "1.0" }, Kind::Failed },
    };
    for (const auto &c : cases) {
        const UpdateCheckResult r = evaluateAppcast(appcast(c.feed), {}, QString::fromLatin1(c.current));
        EXPECT_EQ(r.kind, c.expected) << c.current << " against " << c.feed.join(',').toStdString();
    }
    // The newer version stands first here, and its link has to come from the same item as its
    // version.
    const UpdateCheckResult newer = evaluateAppcast(appcast({ "1.10", "1.9" }), {}, QStringLiteral("1.9"));
    EXPECT_EQ(newer.latest.version, QStringLiteral("1.10"));
    EXPECT_EQ(newer.latest.downloadUrl, QUrl(QStringLiteral("https://downloads.example/tavelo-1.10.tar.gz")));
}

// ---- Fetching over HTTP ---------------------------------------------------

class FeedFetch : public ::testing::Test {
protected:
    // Fetches from this case's server as version 1.4.0 and waits for the result, so feeds in the
    // cases below are newer or older relative to that.
    UpdateCheckResult check(UpdateCheckOptions options = {})
    {
        return await(checkForUpdates(network, server.url(), QStringLiteral("1.4.0"), options));
    }

    // Declared before the network manager and therefore destroyed after it.
    LoopbackHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(FeedFetch, AnswersByTheFeedOnTheServer)
{
    ASSERT_TRUE(server.listening());
    server.respond(200, appcast({ "1.3.9", "1.5.0" }));
    UpdateCheckResult r = check();
    ASSERT_EQ(r.kind, Kind::UpdateAvailable) << r.error.toStdString();
    EXPECT_EQ(r.latest.version, QStringLiteral("1.5.0"));
    EXPECT_EQ(r.latest.downloadUrl, QUrl(QStringLiteral("https://downloads.example/tavelo-1.5.0.tar.gz")));
    ASSERT_EQ(server.requests().size(), 1);
    // The whole request line is compared, so the path of the server's url() has to arrive
    // unchanged.
    EXPECT_EQ(server.requests().first(), QByteArray("GET /appcast.xml HTTP/1.1"));

    // Only the answer is replaced; the same server and network manager are used again, so a result
    // left over from the first check would show here.
    server.respond(200, appcast({ "1.4.0" }));
    EXPECT_EQ(check().kind, Kind::UpToDate);
    server.respond(200, appcast({ "1.3.0", "0.9" }));
    EXPECT_EQ(check().kind, Kind::UpToDate);
}

TEST_F(FeedFetch, EveryFailureBecomesAFailedCheck)
{
    // The 500 row sends a complete feed with version 9.0, so the status has to decide and not the
    // body. The hang-up row stands last because nothing in the loop sets the mode back.
    const struct {
        const char *name;
        std::function<void(LoopbackHttpServer &)> arrange;
    } cases[] = {
        { "malformed feed", [](LoopbackHttpServer &s) { s.respond(200, "<rss><channel><item>"); } },
        { "hostile feed", [](LoopbackHttpServer &s) { s.respond(200, kBillionLaughs); } },
        { "not found", [](LoopbackHttpServer &s) { s.respond(404, "no such feed", "text/plain"); } },
        { "server error", [](LoopbackHttpServer &s) { s.respond(500, appcast({ "9.0" })); } },
        { "hang-up", [](LoopbackHttpServer &s) { s.setMode(LoopbackHttpServer::Mode::Hangup); } },
    };
    for (const auto &c : cases) {
        c.arrange(server);
        const UpdateCheckResult r = check();
        EXPECT_EQ(r.kind, Kind::Failed) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
    }
}

TEST_F(FeedFetch, UnreachableServerFails)
{
    QTcpServer closed;
    // Port 0 lets the system pick a free port.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Read before close(), since a server that is not listening reports port 0.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(closed.serverPort()));
    closed.close(); // nothing listens there now
    const UpdateCheckResult r = await(checkForUpdates(network, url, QStringLiteral("1.0"), {}));
    EXPECT_EQ(r.kind, Kind::Failed);
}

TEST_F(FeedFetch, ServerThatNeverAnswersTimesOut)
{
    server.setMode(LoopbackHttpServer::Mode::Silent);
    UpdateCheckOptions options;
    // Short, so the case ends quickly; the server never finishes an answer by itself in this mode.
    options.timeout = 300ms;
    const UpdateCheckResult r = check(options);
    EXPECT_EQ(r.kind, Kind::Failed);
    // Tells the timeout apart from other failures, which also give Failed with a message.
    EXPECT_TRUE(r.error.contains(QStringLiteral("in time"))) << r.error.toStdString();
    // The request did arrive, and the timeout did not lead to a second one.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(FeedFetch, OversizedFeedIsRefusedWithOrWithoutAnnouncedLength)
{
    UpdateCheckOptions options;
    options.maxFeedBytes = 4096;
    QByteArray big = appcast({ "9.0" });
    // The 9 is the length of "<channel>", so the spaces go right behind the tag. Blank text is
    // allowed there and the feed stays readable, which leaves size as the only reason to refuse
    // it: 65536 bytes and more against a limit of 4096.
    big.insert(big.indexOf("<channel>") + 9, QByteArray(64 * 1024, ' '));
    // Without an announced length the size is known only from the bytes that arrive, so a check of
    // the header alone would miss the second round.
    for (bool announce : { true, false }) {
        server.respond(200, big);
        server.announceLength(announce);
        const UpdateCheckResult r = check(options);
        EXPECT_EQ(r.kind, Kind::Failed) << "announced: " << announce;
        EXPECT_TRUE(r.error.contains(QStringLiteral("larger"))) << r.error.toStdString();
    }
}

TEST_F(FeedFetch, OnlyWebAddressesAreFetched)
{
    // Addresses with another scheme or none at all must come back as a failed check, through the
    // same result as a network error.
    for (const char *address : { "file:///etc/passwd", "ftp://127.0.0.1/appcast.xml", "", "not a url" }) {
        const UpdateCheckResult r
            = await(checkForUpdates(network, QUrl(QString::fromLatin1(address)), QStringLiteral("1.0"), {}));
        EXPECT_EQ(r.kind, Kind::Failed) << address;
    }
}

// ---- The application's checks --------------------------------------------

namespace {

// Turns each call into one line of text, so a case can compare the whole sequence of answers and
// notice an extra or a missing one.
struct RecordingPresenter : UpdatePresenter {
    QStringList shown; // "available 1.5.0 https://…", "up to date 1.4.0", "failed"
    void showUpdateAvailable(const AppcastItem &latest, const QString &current) override
    {
        // Gives "available 1.5.0 over 1.4.0 at" and the link. The three values go into one arg()
        // call, which replaces in a single pass, so a percent sign in the link is not taken for a
        // marker.
        shown
            << QStringLiteral("available %1 over %2 at %3").arg(latest.version, current, latest.downloadUrl.toString());
    }
    void showUpToDate(const QString &current) override { shown << QStringLiteral("up to date %1").arg(current); }
    // Drops the reason, so cases depend on the failure being shown and not on its wording.
    void showCheckFailed(const QString &) override { shown << QStringLiteral("failed"); }
};

} // namespace

// The feed address is taken once per run, so all these cases share one server.
class Updater : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new LoopbackHttpServer;
        qputenv("TAVELO_UPDATE_FEED_URL", server->url().toString().toUtf8());
        // The running version that the expected texts below contain; set with the address before
        // UpdateChecker is first used.
        qputenv("TAVELO_VERSION", "1.4.0");
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // Mode, presenter and options outlive a case, so each one starts by setting them again;
        // otherwise the silent server or the 300 ms timeout of one case would carry over.
        server->setMode(LoopbackHttpServer::Mode::Respond);
        UpdateChecker::setPresenter(&presenter);
        UpdateChecker::setCheckOptions({});
        requestsBefore = server->requests().size();
    }
    // The presenter is a member of the fixture and dies with it, so the checker must let go of the
    // pointer first.
    void TearDown() override { UpdateChecker::setPresenter(nullptr); }
    qsizetype requests() const { return server->requests().size() - requestsBefore; }

    static inline LoopbackHttpServer *server = nullptr;
    RecordingPresenter presenter;
    qsizetype requestsBefore = 0;
};

TEST_F(Updater, LaunchCheckWithTheFlagOffMakesNoRequest)
{
    // A much newer version is on offer, so silence can only come from the flag.
    server->respond(200, appcast({ "9.0" }));
    await(UpdateChecker::launchCheck(false));
    EXPECT_EQ(requests(), 0);
    EXPECT_TRUE(presenter.shown.isEmpty());
}

TEST_F(Updater, LaunchCheckShowsOnlyANewerVersion)
{
    const struct {
        const char *name;
        std::function<void(LoopbackHttpServer &)> arrange;
        QStringList expected;
    } cases[] = {
        { "newer", [](LoopbackHttpServer &s) { s.respond(200, appcast({ "1.4.1" })); },
            { QStringLiteral("available 1.4.1 over 1.4.0 at https://downloads.example/tavelo-1.4.1.tar.gz") } },
        { "same", [](LoopbackHttpServer &s) { s.respond(200, appcast({ "1.4.0" })); }, {} },
        { "older", [](LoopbackHttpServer &s) { s.respond(200, appcast({ "1.3" })); }, {} },
        { "malformed", [](LoopbackHttpServer &s) { s.respond(200, "<rss"); }, {} },
        { "server error", [](LoopbackHttpServer &s) { s.respond(503, ""); }, {} },
    };
    for (const auto &c : cases) {
        presenter.shown.clear();
        c.arrange(*server);
        // Taken per row because the count grows over the loop. Rows that show nothing must still
        // have made their one request, which tells a quiet answer from a skipped check.
        const qsizetype before = requests();
        await(UpdateChecker::launchCheck(true));
        EXPECT_EQ(requests(), before + 1) << c.name;
        EXPECT_EQ(presenter.shown, c.expected) << c.name;
    }
    EXPECT_TRUE(UpdateChecker::initialized());
    EXPECT_EQ(UpdateChecker::feedUrl(), server->url());
}

TEST_F(Updater, InteractiveCheckAlwaysAnswers)
{
    // Where the launch check stays silent, this one has to speak: an equal or older feed gives the
    // running version, and a failure is reported. The 1.4 row counts as the same as 1.4.0.
    const struct {
        const char *name;
        std::function<void(LoopbackHttpServer &)> arrange;
        QString expected;
    } cases[] = {
        { "newer",
            [](LoopbackHttpServer &s) {
                s.respond(200, appcast({ "1.10", "1.9" }));
            },
            QStringLiteral("available 1.10 over 1.4.0 at https://downloads.example/tavelo-1.10.tar.gz") },
        { "same", [](LoopbackHttpServer &s) { s.respond(200, appcast({ "1.4" })); },
            QStringLiteral("up to date 1.4.0") },
        { "older", [](LoopbackHttpServer &s) { s.respond(200, appcast({ "0.9" })); },
            QStringLiteral("up to date 1.4.0") },
        { "malformed", [](LoopbackHttpServer &s) { s.respond(200, "{\"json\": true}"); }, QStringLiteral("failed") },
        { "hostile", [](LoopbackHttpServer &s) { s.respond(200, kExternalEntity); }, QStringLiteral("failed") },
        { "hang-up", [](LoopbackHttpServer &s) { s.setMode(LoopbackHttpServer::Mode::Hangup); },
            QStringLiteral("failed") },
    };
    for (const auto &c : cases) {
        presenter.shown.clear();
        c.arrange(*server);
        await(UpdateChecker::checkInteractive());
        // Compares with a list of exactly one entry, so a second answer fails the case too.
        EXPECT_EQ(presenter.shown, QStringList { c.expected }) << c.name;
    }
}

TEST_F(Updater, InteractiveCheckReportsAServerThatNeverAnswers)
{
    UpdateCheckOptions options;
    options.timeout = 300ms;
    // checkInteractive() takes no options, so the short timeout is set on the checker; the next
    // SetUp puts the defaults back.
    UpdateChecker::setCheckOptions(options);
    server->setMode(LoopbackHttpServer::Mode::Silent);
    await(UpdateChecker::checkInteractive());
    EXPECT_EQ(presenter.shown, QStringList { QStringLiteral("failed") });
}
