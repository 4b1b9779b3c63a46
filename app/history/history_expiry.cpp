/*
 * Turns the number of days into a cutoff time and passes it to the store. Loading, a changed
 * number and the timer all lead to the same pass, which does nothing while the cutoff is empty.
 */
#include "history/history_expiry.h"

#include "history/history_store.h"
#include "models/time_form.h"

namespace tavelo {

QString forgetCutoff(int days)
{
    if (days <= 0)
        return {};
    // A day is a span of 24 hours, so 7 days reach back exactly 168 hours, not to a midnight.
    return timeForm(clockNow() - std::chrono::hours(24) * days);
}

HistoryExpiry::HistoryExpiry(HistoryStore &store, Cell<int> &days, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_days(days)
{
    m_timer.setInterval(kCheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &HistoryExpiry::forgetExpired);
    m_days.watch(this, [this](int) {
        // A change before loading can be ignored, because the pass made on loading reads the
        // number then current.
        if (m_store.loaded())
            forgetExpired();
    });
    m_store.whenLoaded(this, [this] {
        forgetExpired();
        m_timer.start();
    });
}

void HistoryExpiry::setCheckInterval(std::chrono::milliseconds interval)
{
    m_timer.setInterval(interval);
}

void HistoryExpiry::forgetExpired()
{
    const QString before = forgetCutoff(m_days.read());
    if (!before.isEmpty())
        m_store.forgetUnpinnedBefore(before);
}

} // namespace tavelo
