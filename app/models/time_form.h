#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>

namespace tavelo {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Local time as 2024-03-05T14:07:09.123 (with three more digits of
// microseconds when they are not zero) and no zone, so that comparing two
// such texts character by character orders them in time.
QString timeForm(std::chrono::system_clock::time_point when);

// A time form in eight bytes, for records that keep thousands of them: the
// form's fields packed so that comparing two packed forms gives the order of
// comparing the texts. 0 for a text that is not exactly a time form (as
// timeForm writes it, with three or six digits after the seconds).
quint64 packTimeForm(QStringView text);
quint64 packTimeForm(QByteArrayView latin1);
// The text packed by packTimeForm, the same characters.
QString unpackTimeForm(quint64 packed);

// The current moment by the clock in force, and its time form.
std::chrono::system_clock::time_point clockNow();
QString timeFormNow();

// Replaces the clock used by timeFormNow; an empty clock restores the system's.
void setClockForTesting(Clock clock);

} // namespace tavelo
