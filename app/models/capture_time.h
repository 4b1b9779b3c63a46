#pragma once

#include <QDateTime>
#include <QString>

namespace tavelo {

// The capture time of a history card: `createdAt` read as ISO 8601 local time,
// else as whole seconds since 1970 (UTC, shown in local time), else
// 1 January 2022 00:00 local time.
QDateTime parseCreatedAt(const QString &createdAt);

// "Mar 5 14:07": month abbreviation, day, 24-hour time, in en_US.
QString captureTimeLabel(const QString &createdAt);

// "March 5, 2024", the date line of the expandable list; empty when
// `createdAt` is not ISO 8601.
QString creationDateLabel(const QString &createdAt);

} // namespace tavelo
