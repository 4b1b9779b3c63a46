#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace tavelo {

class AppState;

// Pauses capture for a while or until resumed, and resumes it when a timed
// pause ends: while the program runs, and at the next start when the end
// passed meanwhile (the end is stored, captureEnabled with pausedUntil).
// Switching capture on by any means ends a timed pause. The end is checked
// against the wall clock (clockNow) at least every kLongestWait, so that a
// machine woken from sleep resumes on time.
class CapturePause : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLongestWait = std::chrono::minutes(1);

    explicit CapturePause(AppState &state, QObject *parent = nullptr);

    // Each saves the settings; true when both writes were stored.
    QCoro::Task<bool> pauseFor(std::chrono::seconds duration);
    QCoro::Task<bool> pauseUntilResumed();
    QCoro::Task<bool> resume();

    // The end of the timed pause in force, if any.
    std::optional<std::chrono::system_clock::time_point> pausedUntil() const;

    // The longest wait between two looks at the clock (tests).
    void setLongestWait(std::chrono::milliseconds wait) { m_longestWait = wait; }

private:
    void check();

    AppState &m_state;
    QTimer m_timer;
    std::chrono::milliseconds m_longestWait = kLongestWait;
};

// "14:35" for a moment later today, "Thu 17 Dec 14:35" for another day: the
// end of a pause as menus and messages say it.
QString pauseEndText(std::chrono::system_clock::time_point end);

} // namespace tavelo
