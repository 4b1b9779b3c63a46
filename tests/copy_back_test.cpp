/*
 * Follows an entry on its way out of the history: its text is normalised, it is written to the
 * clipboard with a toast, or it is packed as a drag payload. The clipboard tests await the copy
 * and only then look at what the fixture's clipboard and toasts recorded. Text leaves as text and
 * an image as its file; a copy offers the path unchecked, while a drag first asks whether the file
 * exists.
 */
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "capture/copy_item_to_clipboard.h"
#include "history/drag_payload.h"
#include "one_run.h"

using namespace tavelo;
using namespace tavelo::testing;

namespace {

struct Normalised {
    const char *name;
    QString in;
    QString out;
};

void PrintTo(const Normalised &c, std::ostream *os)
{
    *os << c.name;
}

class NormalizeCopiedText : public ::testing::TestWithParam<Normalised> { };

} // namespace

TEST_P(NormalizeCopiedText, UnifiesLineEndsThenTrims)
{
    EXPECT_EQ(normalizeCopiedText(GetParam().in), GetParam().out);
}

// A record's text trimmed on its UTF-8 bytes (a snippet saved from a long
// entry) keeps what trimming the text keeps, for every case of the table.
TEST_P(NormalizeCopiedText, TrimmingTheBytesKeepsWhatTrimmingTheTextKeeps)
{
    // Appending letters turns trailing blanks into inner ones that must stay, and an emoji on both
    // sides leaves nothing to trim. The added characters take two to four bytes each in UTF-8, so
    // a byte trimmer that cut into one would break the comparison.
    for (const QString &text : { GetParam().in, GetParam().out, GetParam().in + QStringLiteral("é漢"),
             QStringLiteral("😀") + GetParam().in + QStringLiteral("😀") }) {
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(QString::fromUtf8(trimWhiteSpaceUtf8(utf8)), trimWhiteSpace(text));
        const ClipboardItem record(text, QStringLiteral("t"));
        EXPECT_EQ(trimmedTextKey(record), RecordKey(trimWhiteSpace(text)));
    }
}

// In "a\r\r\nb" the first \r stands alone and becomes \n, then \r\n becomes one more, hence two;
// "\n\r" likewise counts as two line ends, not as a pair. A no-break space goes at the ends but
// stays inside. U+0085 is trimmed here, although detectContentType does not count it as white
// space.
INSTANTIATE_TEST_SUITE_P(Cases, NormalizeCopiedText,
    ::testing::Values(Normalised { "mixedLineEnds", QStringLiteral("  a\r\nb\rc  "), QStringLiteral("a\nb\nc") },
        Normalised { "crCrLf", QStringLiteral("a\r\r\nb"), QStringLiteral("a\n\nb") },
        Normalised { "lfCr", QStringLiteral("a\n\rb"), QStringLiteral("a\n\nb") },
        Normalised { "blanksOnly", QStringLiteral(" \t\r\n "), QString() },
        Normalised { "empty", QString(), QString() },
        Normalised {
            "innerWhiteSpaceKept", QStringLiteral("\ta  b\n\n c\u00A0d "), QStringLiteral("a  b\n\n c\u00A0d") },
        Normalised { "byteOrderMark", QStringLiteral("\uFEFFtext\uFEFF"), QStringLiteral("text") },
        Normalised { "unicodeSpaces",
            QStringLiteral("\u00A0\u0085\u1680\u2003\u2028\u2029\u202F\u205F\u3000x\u000B\u000C\u2000"),
            QStringLiteral("x") },
        // Not white space: zero-width space and joiners stay.
        Normalised { "zeroWidthStays", QStringLiteral("\u200Bx\u200D"), QStringLiteral("\u200Bx\u200D") },
        Normalised { "untouched", QStringLiteral("a\nb"), QStringLiteral("a\nb") }),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

struct CopyBackFixture : ::testing::Test, OneRun { };

struct CopyCase {
    const char *name;
    ClipboardItem item;
    bool trim;
    std::optional<QString> text; // else the item's file
    QString toast;
};

void PrintTo(const CopyCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString kImagePath = QStringLiteral("/nonexistent/2024-01-01T10:00:00.000.png");

// A text long enough to be decoded and trimmed on the thread pool.
QString longText(const QString &ends)
{
    QString text = ends;
    for (int i = 0; i < 100'000; ++i)
        text += QStringLiteral("line\r\n");
    return text + QStringLiteral("last") + ends;
}
QString longTextTrimmed()
{
    // The expected text is built without the code under test. Each of the 100,000 lines shrinks
    // from 6 to 5 characters, which with "last" gives 500,004.
    return longText(QString()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// WithParamInterface only adds the parameter; TestWithParam would bring in a second
// ::testing::Test beside the fixture's.
class CopyItemToClipboard : public CopyBackFixture, public ::testing::WithParamInterface<CopyCase> { };

} // namespace

TEST_P(CopyItemToClipboard, PutsTheRightThingOnTheClipboardAndSaysSo)
{
    const CopyCase &c = GetParam();
    EXPECT_TRUE(await(copyItemToClipboard(state, c.item, c.trim)));
    EXPECT_EQ(clipboard.writes, 1);
    // This asks whether a text is expected, not whether it is non-empty: blanksTrimmedToNothing
    // expects an empty string and must still find text on the clipboard.
    if (c.text) {
        EXPECT_EQ(clipboard.offeredText, c.text);
        EXPECT_TRUE(clipboard.offeredFiles.isEmpty());
    } else {
        EXPECT_EQ(clipboard.offeredFiles, QStringList { c.item.text() }); // the file, even a missing one
        EXPECT_FALSE(clipboard.offeredText.has_value());
    }
    EXPECT_EQ(toasts.shown, QStringList { c.toast });
}

// With trim off, blanks and mixed line ends stay as stored; with it on, the same text becomes
// "a\nb\nc" and the toast changes. For an image the flag changes neither the file nor the toast.
INSTANTIATE_TEST_SUITE_P(Cases, CopyItemToClipboard,
    ::testing::Values(CopyCase { "textAsStored", ClipboardItem(QStringLiteral("  a\r\nb\rc  "), QStringLiteral("t")),
                          false, QStringLiteral("  a\r\nb\rc  "), QStringLiteral("Copied to clipboard") },
        CopyCase { "textTrimmed", ClipboardItem(QStringLiteral("  a\r\nb\rc  "), QStringLiteral("t")), true,
            QStringLiteral("a\nb\nc"), QStringLiteral("Copied (trimmed)") },
        CopyCase { "blanksTrimmedToNothing", ClipboardItem(QStringLiteral("   "), QStringLiteral("t")), true, QString(),
            QStringLiteral("Copied (trimmed)") },
        CopyCase { "image", ClipboardItem(kImagePath, QStringLiteral("t"), ClipboardItem::kTypeImage), false,
            std::nullopt, QStringLiteral("Copied to clipboard") },
        CopyCase { "imageTrimHasNoEffect", ClipboardItem(kImagePath, QStringLiteral("t"), ClipboardItem::kTypeImage),
            true, std::nullopt, QStringLiteral("Copied to clipboard") },
        CopyCase { "longTextAsStored", ClipboardItem(longText(QStringLiteral("  ")), QStringLiteral("t")), false,
            longText(QStringLiteral("  ")), QStringLiteral("Copied to clipboard") },
        CopyCase { "longTextTrimmed", ClipboardItem(longText(QStringLiteral(" \r\n")), QStringLiteral("t")), true,
            longTextTrimmed(), QStringLiteral("Copied (trimmed)") }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CopyBackFixture, RefusedWriteShowsNothing)
{
    // A refused write must give false and no toast for text and image alike, or the user would be
    // told of a copy that did not happen.
    clipboard.refuseWrites = true;
    EXPECT_FALSE(await(copyItemToClipboard(state, ClipboardItem(QStringLiteral("x"), QStringLiteral("t")), true)));
    EXPECT_FALSE(
        await(copyItemToClipboard(state, ClipboardItem(kImagePath, QStringLiteral("t"), ClipboardItem::kTypeImage))));
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST(DragPayload, TextNeverAsksTheFileSystem)
{
    int asked = 0;
    // Says yes to any path, so a text taken for a path would come back as a file and also raise
    // the count.
    const FileExists counting = [&](const QString &) { return ++asked, true; };
    const auto payload = dragPayloadFor(ClipboardItem(QStringLiteral("/etc/passwd"), QStringLiteral("t")), counting);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(*payload, DragPayload(TextDragPayload { QStringLiteral("/etc/passwd") }));
    EXPECT_EQ(asked, 0);
}

TEST(DragPayload, ImageIsItsFileWhileTheFileExistsAskedEachTime)
{
    TempFolder folder;
    const QString path = folder.path(QStringLiteral("2024-01-01T10:00:00.000.png"));
    const ClipboardItem item(path, QStringLiteral("2024-01-01T10:00:00.000"), ClipboardItem::kTypeImage);

    EXPECT_FALSE(dragPayloadFor(item).has_value());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    ASSERT_TRUE(dragPayloadFor(item).has_value());
    EXPECT_EQ(*dragPayloadFor(item), DragPayload(FileDragPayload { path }));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(dragPayloadFor(item).has_value());

    // A folder of that name is no file to drag.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(defaultFileExists(path));
    EXPECT_FALSE(dragPayloadFor(item).has_value());

    int asked = 0;
    const FileExists counting = [&](const QString &p) { return ++asked, p == path; };
    dragPayloadFor(item, counting);
    // The same item must ask a second time: a remembered answer would go stale when the file is
    // removed.
    dragPayloadFor(item, counting);
    EXPECT_EQ(asked, 2);
}

// Dragging out is on in a run until the host turns it off, and stays as set.
TEST(DragPayload, DragOutIsOnUntilTheHostTurnsItOff)
{
    EXPECT_TRUE(dragOutEnabled());
    setDragOutEnabled(false);
    EXPECT_FALSE(dragOutEnabled());
    // The switch is reached through free functions and no fixture resets it, so the test leaves it
    // on for those that run after.
    setDragOutEnabled(true);
    EXPECT_TRUE(dragOutEnabled());
}
