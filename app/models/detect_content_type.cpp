#include "models/detect_content_type.h"

#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tavelo {

namespace {

// Longer texts are never examined; only the first lines count for code.
constexpr qsizetype kMaxExaminedLength = kMaxDetectedLength;
constexpr int kMaxCodeLines = 40;

// White space as ECMAScript's \s and String.trim know it: TAB, LF, VT, FF, CR,
// the Zs category, U+FEFF and the line terminators U+2028/U+2029. U+0085 and
// U+180E are not white space.
constexpr bool isWhiteSpace(char16_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0xA0)
        return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The same set spelled for the inside of a PCRE2 character class. PCRE's own
// \s is ASCII only (or, with UCP, a set without U+FEFF), so the patterns below
// never use it; they also use [0-9] for \d and \z for ECMAScript's $ (PCRE's $
// would also match before a final line feed).
QString spaceClassBody()
{
    return QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                          "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
}

QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression re(pattern);
    Q_ASSERT_X(re.isValid(), "detectContentType", qPrintable(re.errorString()));
    re.optimize(); // compile (and JIT) now rather than on a card's first paint
    return re;
}

// Patterns built once and kept for the life of the program.
const QRegularExpression &emailRe()
{
    static const QRegularExpression re
        = compiled(QStringLiteral("^[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}\\z"));
    return re;
}

const QRegularExpression &hexRe()
{
    static const QRegularExpression re
        = compiled(QStringLiteral("^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})\\z"));
    return re;
}

// rgb()/rgba() with letter case ignored: spelled as explicit classes, since a
// caseless PCRE2 match in UTF mode would use Unicode case folding.
const QRegularExpression &rgbRe()
{
    static const QRegularExpression re = [] {
        const QString s = QLatin1Char('[') + spaceClassBody() + QStringLiteral("]*");
        const QString number = QStringLiteral("([0-9]{1,3})");
        return compiled(QStringLiteral("^[Rr][Gg][Bb][Aa]?\\(") + s + number + s + QLatin1Char(',') + s + number + s
            + QLatin1Char(',') + s + number + s + QStringLiteral("(,") + s + QStringLiteral("(0|1|0?\\.[0-9]+)") + s
            + QStringLiteral(")?\\)\\z"));
    }();
    return re;
}

const QRegularExpression &phoneRe()
{
    static const QRegularExpression re
        = compiled(QStringLiteral("^\\+?[0-9().\\-") + spaceClassBody() + QStringLiteral("]{7,24}\\z"));
    return re;
}

QStringView trimmed(QStringView s)
{
    const auto *begin = s.utf16();
    const auto *end = begin + s.size();
    while (begin < end && isWhiteSpace(*begin))
        ++begin;
    while (end > begin && isWhiteSpace(end[-1]))
        --end;
    return QStringView(begin, end);
}

QStringView trimmedStart(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && isWhiteSpace(s[i].unicode()))
        ++i;
    return s.sliced(i);
}

QStringView trimmedEnd(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && isWhiteSpace(s[n - 1].unicode()))
        --n;
    return s.first(n);
}

bool containsWhiteSpace(QStringView s)
{
    return std::any_of(s.begin(), s.end(), [](QChar c) { return isWhiteSpace(c.unicode()); });
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// ASCII letters only match their own other case, as in an ECMAScript pattern
// with the i flag: "ſ" (U+017F) is not an "s" here, unlike with Unicode folding.
bool startsWithIgnoringAsciiCase(QStringView s, QLatin1StringView lowerPrefix)
{
    if (s.size() < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i) {
        char16_t c = s[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != lowerPrefix.at(i).unicode())
            return false;
    }
    return true;
}

quint32 hexValue(QStringView digits)
{
    quint32 value = 0;
    for (QChar ch : digits) {
        const char16_t c = ch.unicode();
        const quint32 digit = isAsciiDigit(c) ? c - u'0' : (c | 0x20) - u'a' + 10;
        value = (value << 4) | digit;
    }
    return value;
}

quint32 decimalValue(QStringView digits)
{
    quint32 value = 0;
    for (QChar ch : digits)
        value = value * 10 + (ch.unicode() - u'0');
    return value;
}

std::optional<UrlContent> webAddress(QStringView t)
{
    const bool www = startsWithIgnoringAsciiCase(t, QLatin1StringView("www."));
    if (!www && !startsWithIgnoringAsciiCase(t, QLatin1StringView("http://"))
        && !startsWithIgnoringAsciiCase(t, QLatin1StringView("https://")))
        return std::nullopt;
    if (containsWhiteSpace(t))
        return std::nullopt;
    QString address;
    address.reserve(t.size() + 8);
    if (www)
        address += QLatin1StringView("https://");
    address += t;
    QUrl uri(address, QUrl::TolerantMode);
    if (!uri.isValid())
        return std::nullopt;
    QString host = uri.host();
    if (host.isEmpty() || !host.contains(QLatin1Char('.')))
        return std::nullopt;
    return UrlContent { std::move(uri), std::move(host) };
}

std::optional<EmailContent> emailAddress(QStringView t)
{
    if (!t.contains(QLatin1Char('@')))
        return std::nullopt;
    // A "mailto:" link is its address; what follows a "?" (subject, body)
    // is left behind.
    if (startsWithIgnoringAsciiCase(t, QLatin1StringView("mailto:"))) {
        t = t.sliced(7);
        if (const qsizetype query = t.indexOf(QLatin1Char('?')); query >= 0)
            t = t.first(query);
    }
    if (!emailRe().match(t).hasMatch())
        return std::nullopt;
    return EmailContent { t.toString() };
}

std::optional<ColorContent> hexColour(QStringView t)
{
    if (t.size() > 9) // "#" and 8 digits at most
        return std::nullopt;
    const QRegularExpressionMatch m = hexRe().match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const QStringView digits = m.capturedView(1);
    const bool hasLetter
        = std::any_of(digits.begin(), digits.end(), [](QChar c) { return !isAsciiDigit(c.unicode()); });
    // Bare 3 or 6 decimal digits are more likely numbers than colours.
    if (!t.startsWith(QLatin1Char('#')) && !hasLetter && digits.size() != 8)
        return std::nullopt;
    const quint32 value = hexValue(digits);
    switch (digits.size()) {
    case 3: {
        const quint32 r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
        return ColorContent { 0xFF000000u | (r * 0x11) << 16 | (g * 0x11) << 8 | (b * 0x11) };
    }
    case 6:
        return ColorContent { 0xFF000000u | value };
    default: // RRGGBBAA
        return ColorContent { (value & 0xFF) << 24 | value >> 8 };
    }
}

std::optional<ColorContent> rgbColour(QStringView t)
{
    if (!startsWithIgnoringAsciiCase(t, QLatin1StringView("rgb")) || !t.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const QRegularExpressionMatch m = rgbRe().match(t);
    if (!m.hasMatch())
        return std::nullopt;
    const quint32 r = decimalValue(m.capturedView(1));
    const quint32 g = decimalValue(m.capturedView(2));
    const quint32 b = decimalValue(m.capturedView(3));
    if (r > 255 || g > 255 || b > 255)
        return std::nullopt;
    double alpha = 1;
    if (const QStringView text = m.capturedView(5); !text.isEmpty()) {
        bool ok = false;
        const double read = QLocale::c().toDouble(text, &ok);
        if (ok)
            alpha = read;
    }
    const auto a = static_cast<quint32>(std::lround(alpha * 255)); // halves away from zero
    return ColorContent { a << 24 | r << 16 | g << 8 | b };
}

// Digits in groups joined by dots, as in 192.168.1.1 or 2.14.0.1: an
// address or a version number, not a phone number, when it is four groups of
// at most three digits up to 255 (an IPv4 address), or when a group after the
// first has fewer than two digits (a version). Phone numbers written with
// dots (030.1234.5678, 01.23.45.67.89, 1.800.555.0100) have neither.
bool isDottedNumberNotPhone(QStringView t)
{
    if (!t.contains(QLatin1Char('.')))
        return false;
    if (!std::all_of(t.begin(), t.end(), [](QChar c) { return isAsciiDigit(c.unicode()) || c == QLatin1Char('.'); }))
        return false;
    const QList<QStringView> groups = t.split(QLatin1Char('.'));
    const bool quad = groups.size() == 4 && std::all_of(groups.begin(), groups.end(), [](QStringView g) {
        return !g.isEmpty() && g.size() <= 3 && decimalValue(g) <= 255;
    });
    return quad || std::any_of(groups.begin() + 1, groups.end(), [](QStringView g) { return g.size() < 2; });
}

std::optional<PhoneContent> phoneNumber(QStringView t)
{
    // A "tel:" link is the number it holds.
    if (startsWithIgnoringAsciiCase(t, QLatin1StringView("tel:")))
        t = t.sliced(4);
    if (t.size() < 7 || t.size() > 25) // "+" and 7 to 24 characters
        return std::nullopt;
    if (!phoneRe().match(t).hasMatch() || isDottedNumberNotPhone(t))
        return std::nullopt;
    const auto count = std::count_if(t.begin(), t.end(), [](QChar c) { return isAsciiDigit(c.unicode()); });
    if (count < 7 || count > 15)
        return std::nullopt;
    QString digits;
    digits.reserve(count + 1);
    if (t.startsWith(QLatin1Char('+')))
        digits += QLatin1Char('+');
    for (QChar c : t) {
        if (isAsciiDigit(c.unicode()))
            digits += c;
    }
    return PhoneContent { std::move(digits) };
}

// A line counts as a keyword line when, without its leading white space, it
// starts with one of these (the blank or bracket is part of the keyword).
constexpr QLatin1StringView kCodeKeywords[] = {
    QLatin1StringView("import "),
    QLatin1StringView("from "),
    QLatin1StringView("def "),
    QLatin1StringView("func "),
    QLatin1StringView("function "),
    QLatin1StringView("class "),
    QLatin1StringView("const "),
    QLatin1StringView("let "),
    QLatin1StringView("var "),
    QLatin1StringView("public "),
    QLatin1StringView("private "),
    QLatin1StringView("return "),
    QLatin1StringView("if ("),
    QLatin1StringView("for ("),
    QLatin1StringView("while ("),
    QLatin1StringView("#include"),
    QLatin1StringView("package "),
    QLatin1StringView("using "),
    QLatin1StringView("SELECT "),
    QLatin1StringView("select "),
    QLatin1StringView("<?"),
    QLatin1StringView("</"),
    QLatin1StringView("@override"),
};

// The first characters of the keywords, to skip most lines without comparing.
constexpr QLatin1StringView kCodeKeywordStarts("ifdclvprw#uSs<@");

bool startsWithCodeKeyword(QStringView line)
{
    const QStringView text = trimmedStart(line);
    if (text.isEmpty() || !kCodeKeywordStarts.contains(text.front()))
        return false;
    return std::any_of(std::begin(kCodeKeywords), std::end(kCodeKeywords),
        [text](QLatin1StringView keyword) { return text.startsWith(keyword); });
}

// Whether the text holds one of "=>", "->", "==", "!=", "::" and whether it holds "()".
struct SymbolPairs {
    bool operatorPair = false;
    bool emptyParentheses = false;
};

SymbolPairs findSymbolPairs(QStringView t)
{
    SymbolPairs found;
    const char16_t *p = t.utf16();
    for (qsizetype i = 0, n = t.size(); i + 1 < n; ++i) {
        const char16_t a = p[i];
        if (a > u'=') // every first character below is at most '='
            continue;
        const char16_t b = p[i + 1];
        if (a == u'(') {
            found.emptyParentheses = found.emptyParentheses || b == u')';
        } else if ((a == u'=' && (b == u'>' || b == u'=')) || (a == u'-' && b == u'>') || (a == u'!' && b == u'=')
            || (a == u':' && b == u':')) {
            found.operatorPair = true;
        }
        if (found.operatorPair && found.emptyParentheses)
            break;
    }
    return found;
}

// Scores the first lines of a text of several lines; 4 or more is code.
bool looksLikeCode(QStringView t)
{
    int lines = 0;
    int blockEnds = 0;
    int indented = 0;
    int sentenceEnds = 0;
    bool keyword = false;
    for (qsizetype start = 0; lines < kMaxCodeLines;) {
        const qsizetype newline = t.indexOf(QLatin1Char('\n'), start);
        const QStringView line = newline < 0 ? t.sliced(start) : t.sliced(start, newline - start);
        ++lines;
        if (const QStringView body = trimmedEnd(line); !body.isEmpty()) {
            const char16_t last = body.back().unicode();
            blockEnds += last == u'{' || last == u'}' || last == u';';
            sentenceEnds += last == u'.' || last == u'?' || last == u'!';
        }
        indented += line.startsWith(QLatin1StringView("  ")) || line.startsWith(QLatin1Char('\t'));
        keyword = keyword || startsWithCodeKeyword(line);
        if (newline < 0)
            break;
        start = newline + 1;
    }
    if (lines == 1) // a single line is never code
        return false;

    int score = 0;
    if (blockEnds >= 2)
        score += 2;
    if (keyword)
        score += 2;
    if (indented * 10 >= lines * 3) // at least 30 % (exact in integers)
        score += 1;
    if (sentenceEnds * 2 >= lines) // at least half
        score -= 2;

    // The whole text can add at most 2 more; scan it only when that decides.
    if (score >= 4)
        return true;
    if (score + 2 < 4)
        return false;
    const SymbolPairs pairs = findSymbolPairs(t);
    return score + int(pairs.operatorPair) + int(pairs.emptyParentheses) >= 4;
}

} // namespace

DetectedContent detectContentType(const QString &text)
{
    if (text.size() > kMaxExaminedLength)
        return PlainTextContent {};
    const QStringView t = trimmed(text);
    if (t.isEmpty())
        return PlainTextContent {};

    if (!t.contains(QLatin1Char('\n'))) {
        if (auto url = webAddress(t))
            return *std::move(url);
        if (auto email = emailAddress(t))
            return *std::move(email);
        if (auto colour = hexColour(t))
            return *colour;
        if (auto colour = rgbColour(t))
            return *colour;
        if (auto phone = phoneNumber(t))
            return *std::move(phone);
        return PlainTextContent {};
    }
    if (looksLikeCode(t))
        return CodeContent {};
    return PlainTextContent {};
}

} // namespace tavelo
