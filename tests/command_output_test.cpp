/*
 * Checks the conversions between history entries, printed lines and socket lines by calling them
 * directly, with no socket or terminal involved. Entries are picked from a history together with
 * their positions in it, and those positions then head the printed lines and travel in the
 * replies. Requests and entries are mostly encoded and decoded again to show that both halves
 * agree; hand-written request lines cover what the encoder would not produce.
 */
#include <gtest/gtest.h>

#include "history/stored_history.h"
#include "instance/command_output.h"
#include "instance/instance_protocol.h"
#include "test_support.h"

#include <QFileInfo>

using namespace tavelo;
using namespace tavelo::testing;

// What the command line prints: entries cut to a terminal (never to a pipe),
// search by the window's rules without its fallback, requests that survive
// the socket, and the stored history read without touching the file.

namespace {

ClipboardItem text(const QString &t)
{
    return ClipboardItem(t, QStringLiteral("2024-01-01T00:00:00.000"));
}

} // namespace

TEST(CommandOutput, PlainLinesAreCutOnlyForATerminal)
{
    struct Case {
        QString text;
        // 0 means a pipe and cuts nothing; a positive value is the width of the whole line, prefix
        // included.
        int columns;
        QString expected;
    };
    const QString longLine = QString(200, QLatin1Char('x'));
    // The prefix "3  text   " takes 10 columns, so a width of 20 leaves 10 for the text. The 11
    // characters of "exactly ten" become 9 plus the ellipsis, while the 10 of "exactly te" fit
    // uncut. Four Japanese characters and the ellipsis fill 9 columns, since a fifth would need
    // 11. Only a text's first line is printed, even to a pipe.
    const QList<Case> cases {
        { QStringLiteral("short"), 0, QStringLiteral("3  text   short") },
        { QStringLiteral("short"), 80, QStringLiteral("3  text   short") },
        { longLine + QStringLiteral("\nsecond"), 0, QStringLiteral("3  text   ") + longLine },
        { longLine, 20, QStringLiteral("3  text   xxxxxxxxx…") },
        { QStringLiteral("exactly ten"), 20, QStringLiteral("3  text   exactly t…") },
        { QStringLiteral("exactly te"), 20, QStringLiteral("3  text   exactly te") },
        // Wide characters take two columns each.
        { QStringLiteral("日本語のテキスト"), 20, QStringLiteral("3  text   日本語の…") },
        // Escape sequences cannot reach a terminal; a pipe gets the text as it is.
        { QStringLiteral("a\x1b[31mred"), 80, QStringLiteral("3  text   a?[31mred") },
        { QStringLiteral("a\x1b[31mred"), 0, QStringLiteral("3  text   a\x1b[31mred") },
        { QStringLiteral("crlf\r\nnext"), 0, QStringLiteral("3  text   crlf") },
    };
    for (const Case &c : cases)
        EXPECT_EQ(plainEntryLine({ 3, text(c.text) }, 1, c.columns), c.expected) << c.text.toStdString();

    // An image prints its path. The index is right-aligned, so 12 in width 3 gets one leading
    // blank, and the type column is 5 wide to hold "image".
    const ClipboardItem image(QStringLiteral("/data/2024.png"), QStringLiteral("2024"), ClipboardItem::kTypeImage);
    EXPECT_EQ(plainEntryLine({ 12, image }, 3, 0), QStringLiteral(" 12  image  /data/2024.png"));
    EXPECT_EQ(indexWidthOf({ { 3, image }, { 1234, image } }), 4);
}

TEST(CommandOutput, ListAndSearchKeepTheHistorysIndexes)
{
    const ClipboardItem image(QStringLiteral("/data/abc.png"), QStringLiteral("2024"), ClipboardItem::kTypeImage, true,
        {}, QStringLiteral("Invoice ABC"), true);
    // The path contains "abc" but there is no recognised text, so a search that looked at paths
    // would add index 3 to the result.
    const ClipboardItem unread(QStringLiteral("/data/abc2.png"), QStringLiteral("2023"), ClipboardItem::kTypeImage);
    const ClipboardItems history { text(QStringLiteral("xAbCx")), image, text(QStringLiteral("none")), unread };

    const auto indexes = [](const ListedEntries &entries) {
        QList<qsizetype> out;
        for (const ListedEntry &e : entries)
            out.append(e.index);
        return out;
    };
    EXPECT_EQ(indexes(searchEntries(history, QStringLiteral("abc"))), (QList<qsizetype> { 0, 1 }))
        << "recognised text is searched, image paths are not";
    EXPECT_TRUE(searchEntries(history, QStringLiteral("zzz")).isEmpty()) << "no fallback to everything";
    // Filtered results keep the positions in the full history, 1 and 3 here rather than 0 and 1. A
    // limit of -1 means no limit, whereas 0 is a real limit that returns nothing.
    EXPECT_EQ(indexes(listEntries(history, SortBy::images, -1)), (QList<qsizetype> { 1, 3 }));
    EXPECT_EQ(indexes(listEntries(history, SortBy::pinned, -1)), (QList<qsizetype> { 1 }));
    EXPECT_EQ(indexes(listEntries(history, SortBy::text, 1)), (QList<qsizetype> { 0 }));
    EXPECT_EQ(indexes(listEntries(history, SortBy::all, 0)), (QList<qsizetype> {}));
}

TEST(CommandOutput, RequestsSurviveTheSocket)
{
    InstanceRequest request;
    request.command = QStringLiteral("list");
    request.limit = 20;
    request.view = SortBy::pinned;
    EXPECT_EQ(decodeRequest(encodeRequest(request)).request, request);
    InstanceRequest add;
    add.command = QStringLiteral("add");
    add.text = QStringLiteral("line one\nline two \"quoted\" ✓").toUtf8();
    // The line feed inside the text has to be escaped, since a raw one would end the request
    // early; the one counted is the terminator.
    const QByteArray line = encodeRequest(add);
    EXPECT_EQ(line.count('\n'), 1) << "one request, one line";
    EXPECT_EQ(decodeRequest(line).request, add);
    InstanceRequest pause;
    pause.command = QStringLiteral("pause");
    pause.seconds = 600;
    EXPECT_EQ(decodeRequest(encodeRequest(pause)).request, pause);

    // The protocol number is reported even when the request is refused, which lets a caller tell
    // another version from garbage.
    const DecodedRequest other = decodeRequest(R"({"protocol":7,"command":"list"})");
    EXPECT_FALSE(other.request.has_value());
    EXPECT_EQ(other.protocol, 7);
    EXPECT_FALSE(decodeRequest("not json").request.has_value());

    const ClipboardItem item = text(QStringLiteral("a\nb"));
    const ReplyLine entry = decodeReplyLine(encodeEntry(4, item));
    EXPECT_EQ(entry.kind, ReplyLine::Kind::Entry);
    EXPECT_EQ(entry.index, 4);
    EXPECT_EQ(entry.record, item.toJsonString()) << "the stored form, byte for byte";
}

// Requests as QJsonDocument read them: long texts with every kind of
// character come through exactly; lines that are not JSON objects, or whose
// bytes are not UTF-8, are refused; numbers are whole numbers or absent.
TEST(CommandOutput, RequestLinesOfAnyLengthAndTheirLimits)
{
    QByteArray longText;
    for (int i = 0; longText.size() < 3'000'000; ++i)
        longText += "\"quoted\" back\\slash \t tab \x01 control \xC3\xA9 \xE6\xBC\xA2 \xF0\x9F\x98\x80 line "
            + QByteArray::number(i) + "\r\n";
    InstanceRequest add;
    add.command = QStringLiteral("add");
    add.text = longText;
    const QByteArray line = encodeRequest(add);
    EXPECT_EQ(line.count('\n'), 1);
    EXPECT_EQ(decodeRequest(line).request, add);
    InstanceRequest pause;
    pause.command = QStringLiteral("pause");
    pause.seconds = 600;
    EXPECT_EQ(decodeRequest(encodeRequest(pause)).request, pause);

    struct Case {
        QByteArray line;
        bool read;
        qsizetype limit = -1;
    };
    // A bad number does not refuse the request: 2.5 and "3" leave limit at -1, while 3.0 counts as
    // 3. An unknown view or a missing command does refuse it. The QByteArray keeps the zero byte
    // and the tail; a reader stopping at the zero would accept that line.
    const Case cases[] = {
        { R"({"protocol":1,"command":"list","limit":3})", true, 3 },
        { R"({"protocol":1.0,"command":"list","limit":3.0})", true, 3 },
        { R"({"protocol":1,"command":"list","limit":2.5})", true, -1 },
        { R"({"protocol":1,"command":"list","limit":"3"})", true, -1 },
        { R"(  {"protocol":1,"command":"list"}  )"
          "\n",
            true },
        { R"({"protocol":1,"command":"list"} {})", false },
        { QByteArray(R"({"protocol":1,"command":"list"})") + '\0' + "tail", false },
        { "{\"protocol\":1,\"command\":\"add\",\"text\":\"a\xff\"}", false },
        { R"({"protocol":1,"command":"list","view":"none"})", false },
        { R"({"protocol":1})", false },
        { R"([1])", false },
    };
    for (const Case &c : cases) {
        const DecodedRequest decoded = decodeRequest(c.line);
        EXPECT_EQ(decoded.request.has_value(), c.read) << c.line.toStdString();
        if (decoded.request)
            EXPECT_EQ(decoded.request->limit, c.limit) << c.line.toStdString();
        else
            EXPECT_FALSE(decoded.error.isEmpty());
    }

    // Entries of a list, one line each, give the stored form back exactly.
    const ListedEntries entries { { 0, text(QString::fromUtf8(add.text)) }, { 7, text(QStringLiteral("short")) } };
    // Each entry ends with a line feed, so splitting two entries gives three parts, the last one
    // empty. The size is asserted because the loop indexes into the list.
    const QList<QByteArray> lines = encodeEntries(entries).split('\n');
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const ReplyLine reply = decodeReplyLine(lines[i]);
        EXPECT_EQ(reply.index, entries[i].index);
        EXPECT_EQ(reply.record, entries[i].item.toJsonString());
    }
}

TEST(CommandOutput, ReadingAMissingStoreCreatesNothing)
{
    TempFolder folder;
    // The parent folder is missing too, and neither it nor the file may appear as a side effect of
    // reading; SQLite by default creates a file it opens.
    const QString path = folder.path(QStringLiteral("none/preferences.sqlite"));
    EXPECT_TRUE(readStoredHistory(path).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("none"))));
}
