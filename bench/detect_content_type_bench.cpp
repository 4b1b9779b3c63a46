// Content-type detection runs in every text card's paint, twice per card, so
// one line must cost a few microseconds and the longest examined text
// (10000 UTF-16 units) well under a tenth of a millisecond.

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include "models/detect_content_type.h"

using tavelo::detectContentType;

namespace {

constexpr qsizetype kLongest = 10000;

// The lines repeated, one per line, and cut to exactly `length` units.
QString repeatedLines(const QStringList &lines, qsizetype length = kLongest)
{
    QString text;
    text.reserve(length + 200);
    for (qsizetype i = 0; text.size() < length; ++i) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += lines.at(i % lines.size());
    }
    text.truncate(length);
    return text;
}

// One long paragraph without line breaks.
QString oneLine(const QString &words, qsizetype length = kLongest)
{
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    return text;
}

const QStringList kProse {
    QStringLiteral("The meeting moved to Thursday afternoon, so the draft is due a day later than planned."),
    QStringLiteral("Could you check whether the venue still has the projector we asked for?"),
    QStringLiteral("Everyone agreed the budget needs another look before the end of the quarter."),
    QStringLiteral(""),
};

const QStringList kCode {
    QStringLiteral("#include <vector>"),
    QStringLiteral(""),
    QStringLiteral("int sum(const std::vector<int> &values)"),
    QStringLiteral("{"),
    QStringLiteral("    int total = 0;"),
    QStringLiteral("    for (int v : values)"),
    QStringLiteral("        total += v;"),
    QStringLiteral("    return total;"),
    QStringLiteral("}"),
};

// Two ";" endings and nothing else: the score stays undecided, so the whole
// text is scanned for "=>", "()" and the like. The slowest multi-line case.
const QStringList kSemicolonData {
    QStringLiteral("2024-03-05;berlin;sunny;12;4;"),
    QStringLiteral("2024-03-06;berlin;rain;9;3;"),
    QStringLiteral("2024-03-07;berlin;cloudy;10;5;"),
};

QString longUrl()
{
    const QString start = QStringLiteral("https://example.com/search?q=");
    return start + oneLine(QStringLiteral("term+"), kLongest - start.size());
}

void detect(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        auto result = detectContentType(text);
        benchmark::DoNotOptimize(result);
    }
    state.counters["units"] = static_cast<double>(text.size());
}

} // namespace

// One line of each kind.
BENCHMARK_CAPTURE(detect, line_prose, QStringLiteral("Pick up bread and milk on the way home tonight"));
BENCHMARK_CAPTURE(detect, line_url, QStringLiteral("https://www.example.com/articles/2024/03/spring-notes?ref=home"));
BENCHMARK_CAPTURE(detect, line_www, QStringLiteral("www.example.org/docs/start"));
BENCHMARK_CAPTURE(detect, line_email, QStringLiteral("jane.doe+news@example.co.uk"));
BENCHMARK_CAPTURE(detect, line_hex_colour, QStringLiteral("#ff8800"));
BENCHMARK_CAPTURE(detect, line_rgb_colour, QStringLiteral("rgba(12, 34, 56, 0.5)"));
BENCHMARK_CAPTURE(detect, line_phone, QStringLiteral("+1 (555) 010-9999"));
BENCHMARK_CAPTURE(detect, line_number, QStringLiteral("123456"));
BENCHMARK_CAPTURE(detect, short_code, repeatedLines(kCode, 160));

// Texts of 10000 units, the longest that are examined.
BENCHMARK_CAPTURE(detect, long_prose, repeatedLines(kProse));
BENCHMARK_CAPTURE(detect, long_code, repeatedLines(kCode));
BENCHMARK_CAPTURE(detect, long_semicolon_data, repeatedLines(kSemicolonData));
BENCHMARK_CAPTURE(detect, long_one_line_prose, oneLine(QStringLiteral("words and more words, ")));
BENCHMARK_CAPTURE(detect, long_one_line_email_like, oneLine(QStringLiteral("a.b@c.de")));
BENCHMARK_CAPTURE(detect, long_url, longUrl());
BENCHMARK_CAPTURE(detect, long_padded_colour,
    QString(4998, QLatin1Char(' ')) + QStringLiteral("#fff") + QString(4998, QLatin1Char('\n')));
BENCHMARK_CAPTURE(detect, beyond_limit, repeatedLines(kCode, kLongest + 1));

BENCHMARK_MAIN();
