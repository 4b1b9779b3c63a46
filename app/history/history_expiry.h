#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

#include "core/cell.h"

namespace tavelo {

class HistoryStore;

// The time form before which unpinned entries made are forgotten now, when
// entries are kept `days` days; empty for 0 (kept for ever).
QString forgetCutoff(int days);

// Forgets the unpinned entries older than the chosen number of days (the
// cell; 0 keeps them all): once the history has loaded, whenever the number
// changes, and every kCheckInterval while the program runs. Age is counted
// by the clock records are stamped with (setClockForTesting).
class HistoryExpiry : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckInterval = std::chrono::hours(1);

    HistoryExpiry(HistoryStore &store, Cell<int> &days, QObject *parent = nullptr);

    // How often the age is checked (tests).
    void setCheckInterval(std::chrono::milliseconds interval);

private:
    void forgetExpired();

    HistoryStore &m_store;
    Cell<int> &m_days;
    QTimer m_timer;
};

} // namespace tavelo
