#include "models/capture_time.h"

#include <QLocale>
#include <QTimeZone>

namespace tavelo {

namespace {

// ISO 8601 in the forms the history writes and the common variants (a blank
// instead of the T, a zone designator). A time with a zone is shown in local time.
QDateTime parseIso(const QString &text)
{
    QString s = text.trimmed();
    if (s.size() > 10 && s.at(10) == QLatin1Char(' '))
        s[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!dt.isValid())
        return {};
    if (dt.timeSpec() != Qt::LocalTime)
        dt = dt.toLocalTime();
    return dt;
}

} // namespace

QDateTime parseCreatedAt(const QString &createdAt)
{
    QDateTime iso = parseIso(createdAt);
    if (iso.isValid())
        return iso;
    bool ok = false;
    const qlonglong seconds = createdAt.trimmed().toLongLong(&ok);
    if (ok)
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
    return QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::LocalTime);
}

QString captureTimeLabel(const QString &createdAt)
{
    static const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    return enUs.toString(parseCreatedAt(createdAt), QStringLiteral("MMM d HH:mm"));
}

QString creationDateLabel(const QString &createdAt)
{
    static const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    const QDateTime dt = parseIso(createdAt);
    if (!dt.isValid())
        return {};
    return enUs.toString(dt, QStringLiteral("MMMM d, yyyy"));
}

} // namespace tavelo
