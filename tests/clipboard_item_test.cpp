/*
 * Checks ClipboardItem as a value: what its constructors fill in, the JSON it writes and reads
 * back, how equality, hashing and time order behave, and that copies made with one change keep the
 * rest. Most tests build a record, send it through toJsonUtf8 or toJsonString and the matching
 * reader, then compare the result with the record they started from. The reader returns an
 * optional, so a refused line is an empty result, and tests assert a value before they look
 * inside. RecordKey is checked beside it, as the name of a record's text in comparisons and sets.
 * The tests share no state and can run in any order.
 */
#include <QSet>

#include <gtest/gtest.h>

#include "models/clipboard_item.h"

using namespace tavelo;

TEST(ClipboardItem, WritesCompactJsonInFieldOrder)
{
    const ClipboardItem item(QStringLiteral("a \"q\" \\ \n\t é 😀"), QStringLiteral("2024-03-05T14:07:09.123"),
        ClipboardItem::kTypeImage, true, { QStringLiteral("x"), QStringLiteral("y/z") }, QStringLiteral("ocr"), true);
    // Compared byte for byte, so member order and the absence of spaces are part of the contract.
    // The quote, backslash, newline and tab are escaped, while é and the emoji go out as plain
    // UTF-8 and the slash in "y/z" stays bare.
    EXPECT_EQ(item.toJsonUtf8(),
        QByteArray("{\"text\":\"a \\\"q\\\" \\\\ \\n\\t é 😀\",\"createdAt\":\"2024-03-05T14:07:09.123\","
                   "\"type\":\"image\",\"pinned\":true,\"tags\":[\"x\",\"y/z\"],\"ocrText\":\"ocr\","
                   "\"ocrDone\":true}"));
    // The two-argument constructor writes its defaults out too: type "String", not pinned, no
    // tags, empty ocrText. A member is not dropped for holding its default.
    EXPECT_EQ(ClipboardItem(QStringLiteral("hi"), QStringLiteral("t")).toJsonString(),
        QStringLiteral(
            R"({"text":"hi","createdAt":"t","type":"String","pinned":false,"tags":[],"ocrText":"","ocrDone":false})"));
}

TEST(ClipboardItem, RoundTripsThroughItsJson)
{
    // QStringLiteral takes its length from the literal's size, so the NUL in the middle does not
    // end the string and the Arabic and emoji after it are tested as well. The same string later
    // serves as text, tag and ocrText, since each has to be escaped.
    const QString awkward = QStringLiteral("quote \" backslash \\ line\r\nbreak \u0001 NUL\u0000 عربى 😀");
    const QList<ClipboardItem> items {
        ClipboardItem(QStringLiteral("plain"), QStringLiteral("2024-03-05T14:07:09.123456")),
        ClipboardItem(QStringLiteral("/data/2024-03-05T14:07:09.123.png"), QStringLiteral("2024-03-05T14:07:09.123"),
            ClipboardItem::kTypeImage, true, { awkward, QStringLiteral("b") }, awkward, true),
        ClipboardItem(awkward, QStringLiteral("2024-01-01T00:00:00.000"), ClipboardItem::kTypeText, false,
            { QStringLiteral("tag") }),
    };
    for (const ClipboardItem &item : items) {
        const auto back = ClipboardItem::fromJsonString(item.toJsonString());
        ASSERT_TRUE(back.has_value()) << item.toString().toStdString();
        EXPECT_EQ(*back, item);
        // Equal records must hash equally, or a record read back would not be found in a QSet or
        // QHash that holds the original.
        EXPECT_EQ(qHash(*back), qHash(item));
    }
}

TEST(ClipboardItem, ReaderFillsDefaultsAndKeepsUnknownTypes)
{
    const auto minimal = ClipboardItem::fromJsonString(QStringLiteral(R"({"text":"t","createdAt":"c"})"));
    ASSERT_TRUE(minimal);
    // Only text and createdAt are required; the five members left out must get the same values as
    // the two-argument constructor gives.
    EXPECT_EQ(*minimal, ClipboardItem(QStringLiteral("t"), QStringLiteral("c")));
    EXPECT_EQ(minimal->type(), QStringLiteral("String"));

    // For an optional member null means the same as absent, and a member the reader does not know,
    // here "extra", is ignored whatever it holds.
    const auto nulls = ClipboardItem::fromJsonString(QStringLiteral(
        R"({"text":"t","createdAt":"c","type":null,"pinned":null,"tags":null,"ocrText":null,"ocrDone":null,"extra":[1]})"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(*nulls, *minimal);

    // "file" is neither of the two type constants used in these tests, yet it must be kept as
    // written and not turned into "String", or reading and rewriting a history would change such
    // records.
    const auto other = ClipboardItem::fromJsonString(QStringLiteral(R"({"text":"t","createdAt":"c","type":"file"})"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->type(), QStringLiteral("file"));
}

TEST(ClipboardItem, ReaderRefusesWrongShapes)
{
    // The first four are not a JSON object at all, the next three lack a required member or have
    // it null, and the rest have a wrong type or trailing characters. Nothing is coerced: "true"
    // in quotes is not a bool, nor is 0. One bad tag, as in ["a",1], refuses the whole record
    // rather than being skipped.
    const char *cases[] = {
        "",
        "not json",
        "[]",
        "\"text\"",
        R"({"createdAt":"c"})",
        R"({"text":"t"})",
        R"({"text":null,"createdAt":"c"})",
        R"({"text":1,"createdAt":"c"})",
        R"({"text":"t","createdAt":2})",
        R"({"text":"t","createdAt":"c","type":3})",
        R"({"text":"t","createdAt":"c","pinned":"true"})",
        R"({"text":"t","createdAt":"c","tags":"a"})",
        R"({"text":"t","createdAt":"c","tags":["a",1]})",
        R"({"text":"t","createdAt":"c","ocrText":false})",
        R"({"text":"t","createdAt":"c","ocrDone":0})",
        R"({"text":"t","createdAt":"c"} trailing)",
    };
    for (const char *json : cases)
        EXPECT_FALSE(ClipboardItem::fromJsonString(QString::fromUtf8(json))) << json;
}

TEST(ClipboardItem, EqualityCoversEveryFieldAndTagOrder)
{
    const ClipboardItem base(QStringLiteral("t"), QStringLiteral("c"), ClipboardItem::kTypeText, false,
        { QStringLiteral("a"), QStringLiteral("b") });
    EXPECT_EQ(base,
        ClipboardItem(QStringLiteral("t"), QStringLiteral("c"), ClipboardItem::kTypeText, false,
            { QStringLiteral("a"), QStringLiteral("b") }));
    // Each entry differs from base in one field only. As base has an empty ocrText and ocrDone
    // false, withOcr(QString(), true) changes just the flag and withOcr("x", false) just the text.
    // The first entry has the same tags in another order, so tags compare as a list and not as a
    // set.
    const QList<ClipboardItem> different {
        base.withTags({ QStringLiteral("b"), QStringLiteral("a") }),
        base.withPinned(true),
        base.withOcr(QString(), true),
        base.withOcr(QStringLiteral("x"), false),
        ClipboardItem(QStringLiteral("t"), QStringLiteral("c2"), ClipboardItem::kTypeText, false,
            { QStringLiteral("a"), QStringLiteral("b") }),
        ClipboardItem(QStringLiteral("t"), QStringLiteral("c"), ClipboardItem::kTypeImage, false,
            { QStringLiteral("a"), QStringLiteral("b") }),
    };
    for (const ClipboardItem &other : different)
        EXPECT_NE(base, other) << other.toString().toStdString();
}

TEST(ClipboardItem, CopiesWithChangesKeepEverythingElse)
{
    const ClipboardItem base(QStringLiteral("p"), QStringLiteral("c"), ClipboardItem::kTypeImage, false,
        { QStringLiteral("a") }, QStringLiteral("o"), false);
    const ClipboardItem pinned = base.withPinned(true);
    EXPECT_TRUE(pinned.pinned());
    EXPECT_FALSE(base.pinned());
    // Undoing the change must give a record equal to base, which shows that no other field moved
    // on the way.
    EXPECT_EQ(pinned.withPinned(false), base);
    EXPECT_EQ(base.withOcr(QStringLiteral("new"), true).tags(), base.tags());
}

TEST(ClipboardItem, TextForm)
{
    EXPECT_EQ(ClipboardItem(QStringLiteral("hi"), QStringLiteral("2024-03-05T14:07:09.123")).toString(),
        QStringLiteral("ClipboardItem(text: hi, createdAt: 2024-03-05T14:07:09.123, type: String, pinned: "
                       "false, tags: [], ocrText: , ocrDone: false)"));
    // The text "%1" must come out untouched. If the form were built with chained QString::arg
    // calls, a placeholder inside the text would be filled by the next argument.
    EXPECT_EQ(ClipboardItem(QStringLiteral("%1"), QStringLiteral("c"), QStringLiteral("image"), true,
                  { QStringLiteral("a"), QStringLiteral("b") }, QStringLiteral("o"), true)
                  .toString(),
        QStringLiteral("ClipboardItem(text: %1, createdAt: c, type: image, pinned: true, tags: [a, b], "
                       "ocrText: o, ocrDone: true)"));
}

// Records keep a time form in eight bytes: every text must come back as it
// was, and packed forms must sort as their texts do, or the history's order
// would change.
TEST(ClipboardItem, TimesComeBackAsWrittenAndSortAsTheirTexts)
{
    // The first eight are time forms, with either three or six digits of fraction, and include the
    // lowest and highest year and a time before 1970. The other ten each miss the form in some
    // way: month 13, hour 24, second 60, a space for the T, four or no fraction digits, a letter,
    // digits outside ASCII, a lone letter and an empty string.
    const QStringList times {
        QStringLiteral("2024-03-05T14:07:09.123"),
        QStringLiteral("2024-03-05T14:07:09.123000"), // six digits that a short form would lose
        QStringLiteral("2024-03-05T14:07:09.123001"),
        QStringLiteral("2024-03-05T14:07:09.124"),
        QStringLiteral("2024-03-05T14:07:09.999999"),
        QStringLiteral("0000-01-01T00:00:00.000"),
        QStringLiteral("9999-12-31T23:59:59.999999"),
        QStringLiteral("1969-12-31T23:59:59.999"),
        // Not a time form as written: kept as text, in the same order.
        QStringLiteral("2024-13-05T14:07:09.123"),
        QStringLiteral("2024-03-05T24:00:00.000"),
        QStringLiteral("2024-03-05T14:07:60.000"),
        QStringLiteral("2024-03-05 14:07:09.123"),
        QStringLiteral("2024-03-05T14:07:09.1234"),
        QStringLiteral("2024-03-05T14:07:09"),
        QStringLiteral("2024-03-05T14:07:09.12a"),
        QStringLiteral("٢٠٢٤-03-05T14:07:09.123"),
        QStringLiteral("c"),
        QString(),
    };
    QList<ClipboardItem> items;
    for (const QString &time : times) {
        const ClipboardItem item(QStringLiteral("t"), time);
        EXPECT_EQ(item.createdAt(), time);
        const auto back = ClipboardItem::fromJsonUtf8(item.toJsonUtf8());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->createdAt(), time);
        EXPECT_EQ(*back, item);
        // The record that was read is kept, not the one constructed, so the ordering below is
        // checked on times that have been through JSON.
        items.append(*back);
    }
    // All 18 by 18 pairs are compared, so each pair is seen in both directions, each record meets
    // itself, and packed times meet those kept as text.
    for (const ClipboardItem &a : items)
        for (const ClipboardItem &b : items) {
            // The order is that of the strings, not of the instants. "…09.123" and "…09.123000"
            // name the same moment, but the first is a prefix of the second and so must sort
            // before it, never equal to it.
            const int expected = QString::compare(a.createdAt(), b.createdAt());
            // Only the sign is compared, as the size of either result carries no meaning.
            EXPECT_EQ(ClipboardItem::compareCreatedAt(a, b) < 0, expected < 0)
                << a.createdAt().toStdString() << " " << b.createdAt().toStdString();
            EXPECT_EQ(ClipboardItem::compareCreatedAt(a, b) == 0, expected == 0)
                << a.createdAt().toStdString() << " " << b.createdAt().toStdString();
        }
}

// Texts are kept as UTF-8: what comes back must be what went in, whatever
// the characters, and a prefix must be the prefix of the decoded text.
TEST(ClipboardItem, TextsComeBackWholeAndInPrefixes)
{
    const QStringList texts {
        QString(),
        QStringLiteral("plain ASCII"),
        QStringLiteral("é 漢字 😀 mixed 😀😀 عربى\n"),
        QStringLiteral("😀😀😀😀😀😀😀"),
        QString(QChar(u'\0')) + QStringLiteral("after a NUL"),
    };
    for (const QString &text : texts) {
        const ClipboardItem item(text, QStringLiteral("2024-03-05T14:07:09.123"));
        EXPECT_EQ(item.text(), text);
        EXPECT_EQ(item.textUtf8(), text.toUtf8());
        EXPECT_TRUE(item.hasTextUtf8(text.toUtf8()));
        EXPECT_FALSE(item.hasTextUtf8((text + QLatin1Char('x')).toUtf8()));
        // Lengths count UTF-16 units, as QString::left does, not bytes or characters. The seven
        // emoji take 14 units, so length 3 gives one whole emoji and half of the next, and the
        // prefix must end in that lone surrogate. The loop runs one past the end, where the whole
        // text is expected.
        for (qsizetype length = 0; length <= text.size() + 1; ++length)
            EXPECT_EQ(item.textLeft(length), text.left(length)) << text.toStdString() << " " << length;
    }

    // Bytes that are not UTF-8 read as QString reads them, and are written so.
    const QByteArray broken("{\"text\":\"a\xff"
                            "b\xc3\",\"createdAt\":\"c\"}");
    // The byte ff never occurs in UTF-8, and c3 starts a two-byte sequence that the closing quote
    // cuts short. The literals are split after ff because the letter b is a hex digit and would
    // otherwise be read as part of the escape.
    const auto item = ClipboardItem::fromJsonUtf8(broken);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(),
        QString::fromUtf8("a\xff"
                          "b\xc3"));
    // The bad bytes have become replacement characters, so textUtf8 gives valid UTF-8 and not the
    // bytes that were read.
    EXPECT_TRUE(item->textUtf8().isValidUtf8());
}

// A record's key names its text however the record was made, and tells
// apart texts that differ anywhere, even texts of one length and one start.
TEST(ClipboardItem, KeysNameTheTextWhereverTheRecordComesFrom)
{
    // Long enough that a key made from the length and the beginning alone would confuse the texts
    // compared below.
    const QString start(300'000, QLatin1Char('x'));
    const QString text = start + QStringLiteral("é end");
    const ClipboardItem made(text, QStringLiteral("2024-03-05T14:07:09.123"));
    const auto read = ClipboardItem::fromJsonUtf8(made.toJsonUtf8());
    ASSERT_TRUE(read);
    const ClipboardItem pinned = made.withPinned(true).withTags({ QStringLiteral("t") });
    const RecordKey key(text);
    // Built from the key instead of a string, and with another time, since the key depends on the
    // text alone.
    const ClipboardItem fromKey(key, QStringLiteral("2025-01-01T00:00:00.000"));
    for (const ClipboardItem &same : { *read, pinned, fromKey }) {
        EXPECT_EQ(same.key(), made.key());
        EXPECT_EQ(qHash(same.key()), qHash(made.key()));
        EXPECT_TRUE(same.hasKey(made.key()));
    }
    EXPECT_EQ(fromKey.text(), text);
    // EXPECT_EQ on two char pointers compares the addresses, not the characters. Equal addresses
    // mean that the record and the key hold the same QByteArray buffer, which matters for large
    // texts.
    EXPECT_EQ(fromKey.textUtf8().constData(), key.utf8().constData()) << "shared, not copied";

    // In turn: the same length with only the last letter changed, one character shorter, the
    // common start alone, the same length with only the first letter changed, and the empty text.
    const QStringList others { start + QStringLiteral("é enD"), start + QStringLiteral("é en"), start,
        QStringLiteral("y") + text.mid(1), QString() };
    for (const QString &other : others) {
        const ClipboardItem record(other, QStringLiteral("2024-03-05T14:07:09.123"));
        EXPECT_NE(record.key(), made.key()) << other.right(8).toStdString();
        EXPECT_FALSE(record.hasKey(made.key()));
        EXPECT_NE(record, made);
    }
    QSet<RecordKey> set { made.key() };
    // A lookup needs both an equal hash and equality, so a key made afresh from the same text must
    // match the one taken from a record.
    EXPECT_TRUE(set.contains(RecordKey(text)));
    EXPECT_FALSE(set.contains(RecordKey(others.first())));
    EXPECT_EQ(RecordKey(), RecordKey(QString()));
    EXPECT_EQ(textsOf(set), QSet<QString> { text });
}

// What most records lack is not kept for them; a change to one field keeps
// the others, wherever they are kept.
TEST(ClipboardItem, FieldsOutsideTheCommonCaseSurviveChanges)
{
    const ClipboardItem odd(QStringLiteral("t"), QStringLiteral("yesterday"), QStringLiteral("file"), false,
        { QStringLiteral("a") }, QStringLiteral("ocr"), false);
    // Three changes in a row, each on the result of the last: tags and ocrText are emptied while
    // the unusual time and type have to survive.
    const ClipboardItem changed = odd.withPinned(true).withTags({}).withOcr(QString(), true);
    EXPECT_EQ(changed.createdAt(), QStringLiteral("yesterday"));
    EXPECT_EQ(changed.type(), QStringLiteral("file"));
    EXPECT_FALSE(changed.isText());
    EXPECT_FALSE(changed.isImage());
    EXPECT_TRUE(changed.tags().isEmpty());
    EXPECT_TRUE(changed.ocrText().isEmpty());
    // Putting the old values back must give a record equal to the first one, so having once been
    // emptied leaves no trace that equality can see.
    EXPECT_EQ(changed.withTags({ QStringLiteral("a") }).withOcr(QStringLiteral("ocr"), false).withPinned(false), odd);
}

// The program an entry came from is an eighth member, written only when
// known: other records keep their form byte for byte, and a reader that
// knows only the seven passes over it.
TEST(ClipboardItem, TheSourceProgramIsAMemberAfterTheSevenAndOnlyWhenKnown)
{
    const ClipboardItem plain(QStringLiteral("hi"), QStringLiteral("t"));
    const ClipboardItem copied = plain.withSource(QStringLiteral("firefox"));
    // An empty source counts as unknown, so the member is left out altogether rather than written
    // as an empty string.
    EXPECT_EQ(plain.withSource({}).toJsonUtf8(), plain.toJsonUtf8());
    EXPECT_EQ(copied.toJsonString(),
        QStringLiteral(R"({"text":"hi","createdAt":"t","type":"String","pinned":false,"tags":[],"ocrText":"",)"
                       R"("ocrDone":false,"source":"firefox"})"));
    const auto back = ClipboardItem::fromJsonString(copied.toJsonString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->source(), QStringLiteral("firefox"));
    EXPECT_EQ(*back, copied);
    // The source takes part in equality, although it is missing from most records.
    EXPECT_NE(copied, plain);
    EXPECT_EQ(copied.withPinned(true).withTags({ QStringLiteral("x") }).source(), QStringLiteral("firefox"));

    // Another type in the member is passed over, the record kept.
    const auto odd
        = ClipboardItem::fromJsonString(QStringLiteral(R"({"text":"hi","createdAt":"t","source":["firefox"]})"));
    // This is more lenient than for the other optional members, where a wrong type such as
    // "type":3 refuses the whole record.
    ASSERT_TRUE(odd);
    EXPECT_EQ(*odd, plain);
}
