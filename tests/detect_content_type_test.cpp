#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "models/detect_content_type.h"

namespace tavelo {
// Readable failure messages for the kinds.
void PrintTo(const UrlContent &c, std::ostream *os)
{
    *os << "Url(" << c.uri.toString().toStdString() << ", host " << c.host.toStdString() << ")";
}
void PrintTo(const EmailContent &c, std::ostream *os)
{
    *os << "Email(" << c.address.toStdString() << ")";
}
void PrintTo(const PhoneContent &c, std::ostream *os)
{
    *os << "Phone(" << c.digits.toStdString() << ")";
}
void PrintTo(const ColorContent &c, std::ostream *os)
{
    *os << "Color(0x" << std::hex << c.argb << std::dec << ")";
}
void PrintTo(const CodeContent &, std::ostream *os)
{
    *os << "Code";
}
void PrintTo(const PlainTextContent &, std::ostream *os)
{
    *os << "Plain";
}
} // namespace tavelo

using namespace tavelo;

namespace {

struct Case {
    QString text;
    DetectedContent expected;
};

QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

DetectedContent url(const char16_t *uri, const char16_t *host)
{
    return UrlContent { QUrl(u16(uri)), u16(host) };
}
DetectedContent email(const char16_t *address)
{
    return EmailContent { u16(address) };
}
DetectedContent phone(const char16_t *digits)
{
    return PhoneContent { u16(digits) };
}
DetectedContent colour(quint32 argb)
{
    return ColorContent { argb };
}
const DetectedContent kCode = CodeContent {};
const DetectedContent kPlain = PlainTextContent {};

void expectAll(const std::vector<Case> &cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(detectContentType(c.text), c.expected) << "text: \"" << c.text.toStdString() << "\"";
}

QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}

} // namespace

TEST(DetectContentType, EmptyAndBlankTextsArePlain)
{
    expectAll({
        { u16(u""), kPlain },
        { u16(u"  \n\t \r\n "), kPlain },
        { u16(u"\u3000\uFEFF\u00A0\u2028\u2029\u1680\u2000\u200A\u202F\u205F\v\f"), kPlain },
        { u16(u"hello world"), kPlain },
        { u16(u"x"), kPlain },
    });
}

TEST(DetectContentType, WebAddresses)
{
    expectAll({
        { u16(u"https://example.com/path?q=1#top"), url(u"https://example.com/path?q=1#top", u"example.com") },
        { u16(u"http://example.com"), url(u"http://example.com", u"example.com") },
        { u16(u"HTTPS://Example.COM/A"), url(u"https://example.com/A", u"example.com") },
        { u16(u"  https://user@example.com/  \n"), url(u"https://user@example.com/", u"example.com") },
        // "www." gains the https scheme, whatever its letter case.
        { u16(u"www.example.com/a?b=c"), url(u"https://www.example.com/a?b=c", u"www.example.com") },
        { u16(u"WwW.Example.org"), url(u"https://www.example.org", u"www.example.org") },
        { u16(u"https://bücher.de/x"), url(u"https://bücher.de/x", u"bücher.de") },
        // U+200B is not white space, so it stays inside the address.
        { u16(u"https://example.com/a\u200Bb"), url(u"https://example.com/a\u200Bb", u"example.com") },
        // A host without a dot, an empty host, or one that does not parse.
        { u16(u"https://localhost:8080/x"), kPlain },
        { u16(u"http://intranet"), kPlain },
        { u16(u"https://"), kPlain },
        { u16(u"https://:80/a.b"), kPlain },
        { u16(u"https:///a.b"), kPlain },
        { u16(u"https://example.com:99999"), kPlain },
        { u16(u"https://[::1]/"), kPlain },
        { u16(u"www."), url(u"https://www.", u"www.") }, // host "www." has its dot
        // Other schemes and bare domains are not web addresses.
        { u16(u"ftp://example.com"), kPlain },
        { u16(u"example.com"), kPlain },
        { u16(u"http:/example.com"), kPlain },
        // Letter case is ASCII only: U+017F (long s) folds to "s" in Unicode, not here.
        { u16(u"http\u017F://example.com"), kPlain },
        // Any white space inside refuses the address; the other kinds are tried next.
        { u16(u"www.example.com is down"), kPlain },
        { u16(u"https://example.com/\u00A0x"), kPlain },
        { u16(u"https://example.com/\u2009x"), kPlain },
        { u16(u"https://example.com/\uFEFFx"), kPlain },
        { u16(u"https://example.com/\u3000x"), kPlain },
        { u16(u"https://example.com\nhttps://example.org"), kPlain },
    });
}

TEST(DetectContentType, WwwAddressGainsTheHttpsScheme)
{
    const DetectedContent result = detectContentType(u16(u"www.a.bc"));
    const auto *address = std::get_if<UrlContent>(&result);
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->uri.toString().startsWith(QLatin1String("https://")));
    EXPECT_EQ(address->host, QStringLiteral("www.a.bc"));
}

TEST(DetectContentType, EmailAddresses)
{
    expectAll({
        { u16(u"user.name+tag@example.co.uk"), email(u"user.name+tag@example.co.uk") },
        { u16(u" \t a_b%c-d@sub-domain.example.org \r\n"), email(u"a_b%c-d@sub-domain.example.org") },
        { u16(u"A@B.CD"), email(u"A@B.CD") },
        { u16(u"a@..de"), email(u"a@..de") },
        { u16(u"a@b.c"), kPlain }, // top level of one letter
        { u16(u"a@b.c0m"), kPlain }, // top level with a digit
        { u16(u"a@.de"), kPlain }, // nothing before the last dot
        { u16(u"@example.com"), kPlain },
        { u16(u"a@b@example.com"), kPlain },
        { u16(u"a b@example.com"), kPlain },
        { u16(u"\u00FC@example.com"), kPlain }, // only ASCII letters
        { u16(u"a@example.com\u00A0x"), kPlain },
        { u16(u"a@example.com\na@example.com"), kPlain },
    });
}

TEST(DetectContentType, HexadecimalColours)
{
    expectAll({
        { u16(u"#FFF"), colour(0xFFFFFFFF) },
        { u16(u"fff"), colour(0xFFFFFFFF) },
        { u16(u"#f80"), colour(0xFFFF8800) },
        { u16(u"#123"), colour(0xFF112233) },
        { u16(u"abc"), colour(0xFFAABBCC) },
        { u16(u"#123456"), colour(0xFF123456) },
        { u16(u"aBcDeF"), colour(0xFFABCDEF) },
        { u16(u"00ff00"), colour(0xFF00FF00) },
        // Eight digits are RRGGBBAA, with or without "#", even without letters.
        { u16(u"12345678"), colour(0x78123456) },
        { u16(u"#11223380"), colour(0x80112233) },
        { u16(u"#00000000"), colour(0x00000000) },
        { u16(u"  #fff \n"), colour(0xFFFFFFFF) },
        // Bare 3 or 6 decimal digits are numbers; other lengths are no colour.
        { u16(u"123"), kPlain },
        { u16(u"123456"), kPlain },
        { u16(u"#1234"), kPlain },
        { u16(u"#12345"), kPlain },
        { u16(u"#1234567"), kPlain },
        { u16(u"#123456789"), kPlain },
        { u16(u"##fff"), kPlain },
        { u16(u"#ggg"), kPlain },
        { u16(u"#\uFF46\uFF46\uFF46"), kPlain }, // full-width letters
        { u16(u"# fff"), kPlain },
    });
}

TEST(DetectContentType, RgbColours)
{
    expectAll({
        { u16(u"rgb(255, 0, 0)"), colour(0xFFFF0000) },
        { u16(u"RGBA(0,0,0,0.5)"), colour(0x80000000) }, // 127.5 rounds away from zero
        { u16(u"rgba(1,2,3)"), colour(0xFF010203) },
        { u16(u"rgb(1,2,3,.5)"), colour(0x80010203) },
        { u16(u"Rgb(1,2,3,0)"), colour(0x00010203) },
        { u16(u"rgba(1,2,3,1)"), colour(0xFF010203) },
        { u16(u"rgba(1,2,3,0.3)"), colour(0x4D010203) }, // 76.5 -> 77
        { u16(u"rgba(1,2,3,0.999)"), colour(0xFF010203) }, // 254.745 -> 255
        { u16(u"rgba(1,2,3,0.001)"), colour(0x00010203) },
        { u16(u"rgb(007,08,9)"), colour(0xFF070809) },
        { u16(u"rgb( 10 , 20 , 30 , 0.5 )"), colour(0x800A141E) },
        // White space inside is ECMAScript's: Unicode spaces, U+FEFF and line separators.
        { u16(u"rgb(\u300010,\u00A020\uFEFF,\u2028\u202930\u1680)"), colour(0xFF0A141E) },
        { u16(u"rgb(\t1,\v2,\f3\r)"), colour(0xFF010203) },
        { u16(u"rgb(256,0,0)"), kPlain },
        { u16(u"rgb(0,0,999)"), kPlain },
        { u16(u"rgb(1000,0,0)"), kPlain },
        { u16(u"rgb(1,2,3,1.0)"), kPlain },
        { u16(u"rgb(1,2,3,0.)"), kPlain },
        { u16(u"rgb(1,2,3,2)"), kPlain },
        { u16(u"rgb(1,2)"), kPlain },
        { u16(u"rgb(1,2,3"), kPlain },
        { u16(u"rgb(1,2,3))"), kPlain },
        { u16(u"rgb (1,2,3)"), kPlain },
        { u16(u"rgb(-1,2,3)"), kPlain },
        // \d is ASCII only: full-width and Arabic-Indic digits are no numbers.
        { u16(u"rgb(\uFF11,2,3)"), kPlain },
        { u16(u"rgb(\u0663,2,3)"), kPlain },
        // U+0085 and U+200B are not white space.
        { u16(u"rgb(1,\u00852,3)"), kPlain },
        { u16(u"rgb(1,\u200B2,3)"), kPlain },
        { u16(u"rgb(1,2,3)\nrgb(1,2,3)"), kPlain },
    });
}

TEST(DetectContentType, PhoneNumbers)
{
    expectAll({
        { u16(u"+1 (555) 010-9999"), phone(u"+15550109999") }, { u16(u"1234567"), phone(u"1234567") },
        { u16(u"555 0100"), phone(u"5550100") }, { u16(u"030.1234.5678"), phone(u"03012345678") },
        { u16(u"123456789012345"), phone(u"123456789012345") }, // 15 digits
        { u16(u"+44\u00A020\u20097946\u30000000"), phone(u"+442079460000") },
        { u16(u"(0)\uFEFF12\u2028345-67"), phone(u"01234567") },
        // 7 to 24 characters after an optional "+".
        { u16(u"1234567-----------------"), phone(u"1234567") },
        { u16(u"+1234567-----------------"), phone(u"+1234567") }, { u16(u"1234567------------------"), kPlain },
        { u16(u"+1234567------------------"), kPlain }, { u16(u"1234567890123456"), kPlain }, // 16 digits
        { u16(u"123-456"), kPlain }, // 6 digits
        { u16(u"(((((((("), kPlain }, { u16(u"++1234567"), kPlain }, { u16(u"1234567+"), kPlain },
        { u16(u"call 5550100"), kPlain }, { u16(u"555\u200B0100"), kPlain },
        { u16(u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667"), kPlain }, // Arabic-Indic digits
        { u16(u"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17"), kPlain }, // full-width digits
    });
}

TEST(DetectContentType, AddressesAndVersionsAreNoPhoneNumbers)
{
    expectAll({
        // IPv4 addresses: four groups of at most three digits up to 255.
        { u16(u"192.168.1.1"), kPlain },
        { u16(u"10.0.0.254"), kPlain },
        { u16(u"255.255.255.0"), kPlain },
        { u16(u"100.100.100.100"), kPlain },
        { u16(u" 172.16.254.1 \n"), kPlain },
        // Version numbers: a group after the first of one digit.
        { u16(u"1.2.3"), kPlain },
        { u16(u"2.14.0.1"), kPlain },
        { u16(u"10.0.19045"), kPlain },
        { u16(u"10.0.19045.2965"), kPlain },
        { u16(u"6.12.0.1234"), kPlain },
        // Phone numbers in common forms still are.
        { u16(u"+1 (555) 010-9999"), phone(u"+15550109999") },
        { u16(u"555-010-9999"), phone(u"5550109999") },
        { u16(u"(030) 1234 5678"), phone(u"03012345678") },
        { u16(u"+49 30 12345678"), phone(u"+493012345678") },
        { u16(u"030.1234.5678"), phone(u"03012345678") },
        { u16(u"555.010.9999"), phone(u"5550109999") },
        { u16(u"01.23.45.67.89"), phone(u"0123456789") },
        { u16(u"1.800.555.0100"), phone(u"18005550100") },
        { u16(u"+44.20.7946.0000"), phone(u"+442079460000") },
        { u16(u"07946 000000"), phone(u"07946000000") },
        // Four groups past 255, or of more digits, are no address.
        { u16(u"020.123.456.789"), phone(u"020123456789") },
        { u16(u"12.34.56.7890"), phone(u"1234567890") },
    });
}

TEST(DetectContentType, TelAndMailtoLinksAreTheirNumberAndAddress)
{
    expectAll({
        { u16(u"tel:+1-555-010-9999"), phone(u"+15550109999") },
        { u16(u"TEL:5550100"), phone(u"5550100") },
        { u16(u"  tel:+44.20.7946.0000\n"), phone(u"+442079460000") },
        { u16(u"mailto:someone@example.org"), email(u"someone@example.org") },
        { u16(u"MailTo:A@B.CD"), email(u"A@B.CD") },
        { u16(u"mailto:someone@example.org?subject=Hello%20there"), email(u"someone@example.org") },
        // The link's rest follows the rules of its kind.
        { u16(u"tel:123-456"), kPlain },
        { u16(u"tel:192.168.1.1"), kPlain },
        { u16(u"tel:"), kPlain },
        { u16(u"tel:+1 555 0100 call me"), kPlain },
        { u16(u"mailto:"), kPlain },
        { u16(u"mailto:nobody"), kPlain },
        { u16(u"mailto:a@b.c"), kPlain },
        { u16(u"mailto:a b@example.com"), kPlain },
        { u16(u"mailto:mailto:a@example.com"), kPlain },
        { u16(u"telephone:5550100"), kPlain },
    });
}

TEST(DetectContentType, SingleLineKindsAreTriedInOrder)
{
    expectAll({
        { u16(u"https://a.bc/x@y.com"), url(u"https://a.bc/x@y.com", u"a.bc") }, // address before e-mail
        { u16(u"12345678"), colour(0x78123456) }, // colour before phone
        { u16(u"1234567"), phone(u"1234567") }, { u16(u"123"), kPlain }, // no colour, too short for a phone
        { u16(u"function f() { return 1; }"), kPlain }, // one line is never code
    });
}

TEST(DetectContentType, CodeScore)
{
    expectAll({
        // ";" endings (2) and a keyword (2).
        { lines({ "x = 1;", "return x;" }), kCode },
        { u16(u"x = 1;   \r\nreturn x;\r\n"), kCode },
        { u16(u"x = 1;\u00A0\u2028\n\u3000return x;"), kCode },
        { lines({ "int x = 1;", "int y = 2;" }), kPlain },
        { lines({ "Hello there.", "How are you?" }), kPlain },
        // Keyword (2), indentation (1), "()" (1).
        { lines({ "def f():", "  return 1" }), kCode },
        { lines({ "def f():", " return 1" }), kPlain }, // one blank is no indentation
        { lines({ "def f():", "\treturn 1" }), kCode },
        // Braces (2), keyword (2), indentation, "()".
        { lines({ "function f() {", "  return 1;", "}" }), kCode },
        // Keywords are case-sensitive and include their blank or bracket.
        { lines({ "SELECT * FROM t;", "WHERE a = 1;" }), kCode },
        { lines({ "select * from t;", "where a = 1;" }), kCode },
        { lines({ "Select * from t;", "where a = 1;" }), kPlain },
        { lines({ "if (x) {", "}" }), kCode },
        { lines({ "if(x) {", "}" }), kPlain },
        { lines({ "<?php", "echo 1;", "?>;" }), kCode },
        { lines({ "</div>", "<p>;", "x;" }), kCode },
        { lines({ "#include <a>", "x;", "y;" }), kCode },
        { lines({ "@override", "x;", "y;" }), kCode },
        { lines({ "@Override", "x;", "y;" }), kPlain },
        // "=>" and friends count once, "()" once.
        { lines({ "a => b;", "c -> d :: e == f != g;" }), kPlain },
        { lines({ "a => b;", "c();" }), kCode },
        { lines({ "a == b;", "c();" }), kCode },
        { lines({ "a != b;", "c();" }), kCode },
        { lines({ "a :: b;", "c();" }), kCode },
        { lines({ "a -> b;", "c();" }), kCode },
        { lines({ "a = > b;", "c();" }), kPlain },
        { lines({ "a ( ) b;", "c -> d;" }), kPlain },
        // Half the lines ending like sentences cost 2.
        { lines({ "return a;", "b;", "c.", "d" }), kCode },
        { lines({ "return a;", "b;", "c.", "d!" }), kPlain },
        // Empty lines count as lines.
        { lines({ "x;", "", "", "", "return y;" }), kCode },
        // A text of several lines that is an address is not an address.
        { lines({ "#fff", "#000" }), kPlain },
    });
}

TEST(DetectContentType, IndentationNeedsThreeTenths)
{
    // ";" endings (2) and "()" (1); three indented lines out of ten add the fourth point.
    QStringList text { "a();", "b;", "c;", "d;", "e;", "f;", "g;", "h;", "i;", "j;" };
    text[7].prepend(QLatin1Char('\t'));
    text[8].prepend(QLatin1String("  "));
    EXPECT_EQ(detectContentType(lines(text)), kPlain);
    text[9].prepend(QLatin1String("    "));
    EXPECT_EQ(detectContentType(lines(text)), kCode);
}

TEST(DetectContentType, OnlyTheFirstFortyLinesAreScored)
{
    // Forty lines: ";"/"{" endings (2) and 39 indented lines (1).
    QStringList first { "x {" };
    for (int i = 0; i < 39; ++i)
        first << QStringLiteral("  y;");
    EXPECT_EQ(detectContentType(lines(first)), kPlain);
    // Whole-text points still count after line 40; line points do not.
    EXPECT_EQ(detectContentType(lines(first) + QStringLiteral("\nz()")), kCode);
    EXPECT_EQ(detectContentType(lines(first) + QStringLiteral("\nz == 1")), kCode);
    EXPECT_EQ(detectContentType(lines(first) + QStringLiteral("\nreturn z;")), kPlain);
    // The same keyword line within the first forty lines does count.
    QStringList within = first;
    within[39] = QStringLiteral("  return z;");
    EXPECT_EQ(detectContentType(lines(within)), kCode);
    // A sentence ending after line 40 takes nothing away.
    QStringList code { "return a;", "b;" };
    for (int i = 0; i < 38; ++i)
        code << QStringLiteral("c");
    for (int i = 0; i < 40; ++i)
        code << QStringLiteral("A sentence.");
    EXPECT_EQ(detectContentType(lines(code)), kCode);
}

TEST(DetectContentType, TextsBeyondTenThousandUnitsArePlain)
{
    // The limit counts the text as passed in, surrounding blanks included.
    const QString colour = QStringLiteral("#fff");
    EXPECT_EQ(
        detectContentType(QString(9996, QLatin1Char(' ')) + colour), DetectedContent(ColorContent { 0xFFFFFFFF }));
    EXPECT_EQ(detectContentType(QString(4998, QLatin1Char('\n')) + colour + QString(4998, QLatin1Char(' '))),
        DetectedContent(ColorContent { 0xFFFFFFFF }));
    EXPECT_EQ(detectContentType(QString(9997, QLatin1Char(' ')) + colour), kPlain);
    EXPECT_EQ(detectContentType(colour + QString(9997, u'\u3000')), kPlain);

    // Code right at the limit, counted in UTF-16 units (an emoji is two).
    QString code = lines({ "x = 1;", "return x;", "// " });
    const QString emoji = QStringLiteral("\U0001F600");
    while (code.size() + emoji.size() <= 10000)
        code += emoji;
    code += QString(10000 - code.size(), QLatin1Char('a'));
    ASSERT_EQ(code.size(), 10000);
    EXPECT_EQ(detectContentType(code), kCode);
    EXPECT_EQ(detectContentType(code + QLatin1Char('a')), kPlain);

    const QString address = QStringLiteral("https://example.com/?q=");
    const QString longAddress = address + QString(10000 - address.size(), QLatin1Char('a'));
    EXPECT_TRUE(std::holds_alternative<UrlContent>(detectContentType(longAddress)));
    EXPECT_EQ(detectContentType(longAddress + QLatin1Char('a')), kPlain);
}

TEST(DetectContentType, TrimmingUsesEcmaScriptWhiteSpace)
{
    expectAll({
        { u16(u"\u00A0\u2028\uFEFF#fff\u3000\u2029\u205F\u1680\u202F\u2000\u2005"), colour(0xFFFFFFFF) },
        { u16(u"\v\f\r\t#fff\t\r\f\v"), colour(0xFFFFFFFF) },
        // U+0085 (next line), U+180E and U+200B are not white space, so no colour.
        { u16(u"\u0085#fff"), kPlain },
        { u16(u"#fff\u180E"), kPlain },
        { u16(u"\u200B#fff"), kPlain },
        // A lone surrogate is just another code unit.
        { u16(u"#fff\xD800"), kPlain },
        { u16(u"\xDC00 1234567"), kPlain },
    });
}
