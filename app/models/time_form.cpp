/*
 * Writes moments as local-time text and packs such text into one 64-bit number that sorts like the
 * text. Packing treats the fields as digits of a mixed-radix number, the year most significant;
 * unpacking peels them off from the other end with the same kFields table, so both directions must
 * agree on it. The current time comes from a replaceable clock shared by the whole process.
 */
#include "models/time_form.h"

#include <QDateTime>

#include <iterator>

namespace tavelo {

namespace {
Clock &clock()
{
    // Built on first use, so the clock also works while other static objects are still being
    // initialised.
    static Clock c;
    return c;
}
} // namespace

QString timeForm(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    qint64 millis = micros / 1000;
    qint64 subMicros = micros % 1000;
    // Integer division rounds towards zero: -1 microsecond gives 0 ms and remainder -1, which
    // becomes -1 ms and 999 here.
    if (subMicros < 0) { // before 1970: keep the remainder positive
        subMicros += 1000;
        millis -= 1;
    }
    QString text
        = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Padded to three digits, since 7 microseconds must read "007" to sort and unpack correctly.
    if (subMicros != 0)
        text += QStringLiteral("%1").arg(subMicros, 3, 10, QLatin1Char('0'));
    return text;
}

namespace {

// The fields of a time form from the first character on, each in the range
// that keeps the packed order: year, month, day, hours, minutes, seconds.
struct Field {
    int at;
    int digits;
    int lowest;
    int radix; // one past the highest
};
constexpr Field kFields[]
    = { { 0, 4, 0, 10000 }, { 5, 2, 1, 13 }, { 8, 2, 1, 32 }, { 11, 2, 0, 24 }, { 14, 2, 0, 60 }, { 17, 2, 0, 60 } };
constexpr qsizetype kShortForm = 23; // to the milliseconds
constexpr qsizetype kLongForm = 26; // to the microseconds

template <typename Text> quint64 packFields(const Text &text)
{
    const qsizetype size = text.size();
    if (size != kShortForm && size != kLongForm)
        return 0;
    // Lets one body serve UTF-16 text and Latin-1 bytes: either element becomes a UTF-16 code
    // unit.
    const auto at = [&](qsizetype i) { return char16_t(QChar(text[i]).unicode()); };
    if (at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':' || at(16) != u':' || at(19) != u'.')
        return 0;
    const auto number = [&](qsizetype from, int digits, int *value) {
        *value = 0;
        for (qsizetype i = from; i < from + digits; ++i) {
            if (at(i) < u'0' || at(i) > u'9')
                return false;
            *value = *value * 10 + (at(i) - u'0');
        }
        return true;
    };
    // The largest possible result is below 7.2e17, so nothing overflows. Month and day start at 1,
    // which keeps every valid form above 0 and leaves 0 free to mean "not a time form".
    quint64 packed = 0;
    for (const Field &field : kFields) {
        int value = 0;
        if (!number(field.at, field.digits, &value) || value < field.lowest || value >= field.radix)
            return 0;
        // Year 2024 and month 3 give 2024 * 13 + 3 = 26315 at this point.
        packed = packed * quint64(field.radix) + quint64(value);
    }
    int fraction = 0;
    if (!number(20, int(size - 20), &fraction))
        return 0;
    // The lowest bit remembers the form: a fraction of .123 adds 246000, while .123000 adds
    // 246001.
    const bool micro = size == kLongForm;
    // The short form sorts before every long form that starts with it.
    return (packed * 1'000'000 + quint64(micro ? fraction : fraction * 1000)) * 2 + (micro ? 1 : 0);
}

} // namespace

quint64 packTimeForm(QStringView text)
{
    return packFields(text);
}

quint64 packTimeForm(QByteArrayView latin1)
{
    return packFields(latin1);
}

QString unpackTimeForm(quint64 packed)
{
    if (packed == 0)
        return {};
    const bool micro = packed % 2;
    packed /= 2;
    const int fraction = int(packed % 1'000'000);
    packed /= 1'000'000;
    QString text(micro ? kLongForm : kShortForm, Qt::Uninitialized);
    QChar *out = text.data();
    const auto put = [&](qsizetype from, int digits, int value) {
        for (qsizetype i = from + digits - 1; i >= from; --i, value /= 10)
            out[i] = QChar(u'0' + value % 10);
    };
    // The last field packed is the lowest remainder, so the table is walked backwards, from
    // seconds to year.
    for (auto field = std::rbegin(kFields); field != std::rend(kFields); ++field) {
        put(field->at, field->digits, int(packed % quint64(field->radix)));
        packed /= quint64(field->radix);
    }
    out[4] = out[7] = u'-';
    out[10] = u'T';
    out[13] = out[16] = u':';
    out[19] = u'.';
    put(20, micro ? 6 : 3, micro ? fraction : fraction / 1000);
    return text;
}

std::chrono::system_clock::time_point clockNow()
{
    const Clock &c = clock();
    // An empty std::function tests false; calling it would throw.
    return c ? c() : std::chrono::system_clock::now();
}

QString timeFormNow()
{
    return timeForm(clockNow());
}

void setClockForTesting(Clock c)
{
    clock() = std::move(c);
}

} // namespace tavelo
