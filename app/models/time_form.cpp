#include "models/time_form.h"

#include <QDateTime>

namespace tavelo {

namespace {
Clock &clock()
{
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
    if (subMicros < 0) { // before 1970: keep the remainder positive
        subMicros += 1000;
        millis -= 1;
    }
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (subMicros != 0)
        text += QStringLiteral("%1").arg(subMicros, 3, 10, QLatin1Char('0'));
    return text;
}

QString timeFormNow()
{
    const Clock &c = clock();
    return timeForm(c ? c() : std::chrono::system_clock::now());
}

void setClockForTesting(Clock c)
{
    clock() = std::move(c);
}

} // namespace tavelo
