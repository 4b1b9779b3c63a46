#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace tavelo {

using Clock = std::function<std::chrono::system_clock::time_point()>;

// Local time as 2024-03-05T14:07:09.123 (with three more digits of
// microseconds when they are not zero) and no zone, so that comparing two
// such texts character by character orders them in time.
QString timeForm(std::chrono::system_clock::time_point when);

// The time form of the current moment by the clock in force.
QString timeFormNow();

// Replaces the clock used by timeFormNow; an empty clock restores the system's.
void setClockForTesting(Clock clock);

} // namespace tavelo
