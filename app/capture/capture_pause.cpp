#include "capture/capture_pause.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <QCoroFuture>

#include <algorithm>

#include "capture/app_state.h"
#include "models/time_form.h"

namespace tavelo {

namespace {

using std::chrono::system_clock;

qint64 epochMs(system_clock::time_point when)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

} // namespace

CapturePause::CapturePause(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CapturePause::check);
    m_state.captureEnabled.watch(this, [this](bool) { check(); });
    m_state.pausedUntil.watch(this, [this](qint64) { check(); });
    m_state.settingsLoaded.watch(this, [this](bool) { check(); });
    check();
}

QCoro::Task<bool> CapturePause::pauseFor(std::chrono::seconds duration)
{
    QPointer<CapturePause> self(this);
    // Paused first: a crash between the two writes leaves capture paused
    // until resumed, never recording.
    const bool paused = co_await m_state.captureEnabled.save(m_state.prefs(), false);
    if (!self)
        co_return false;
    const bool endSaved = co_await m_state.pausedUntil.save(m_state.prefs(), epochMs(clockNow() + duration));
    co_return paused &&endSaved;
}

QCoro::Task<bool> CapturePause::pauseUntilResumed()
{
    QPointer<CapturePause> self(this);
    const bool paused = co_await m_state.captureEnabled.save(m_state.prefs(), false);
    if (!self)
        co_return false;
    const bool endSaved = co_await m_state.pausedUntil.save(m_state.prefs(), 0);
    co_return paused &&endSaved;
}

QCoro::Task<bool> CapturePause::resume()
{
    // The end of a timed pause is cleared by check(), as for any other way
    // of switching capture on.
    co_return co_await m_state.captureEnabled.save(m_state.prefs(), true);
}

std::optional<system_clock::time_point> CapturePause::pausedUntil() const
{
    const qint64 end = m_state.pausedUntil.read();
    if (end == 0 || m_state.captureEnabled.read())
        return std::nullopt;
    return system_clock::time_point(std::chrono::milliseconds(end));
}

void CapturePause::check()
{
    // Nothing is decided on the defaults before the stored settings are in.
    const qint64 end = m_state.pausedUntil.read();
    if (end == 0 || !m_state.settingsLoaded.read()) {
        m_timer.stop();
        return;
    }
    if (m_state.captureEnabled.read()) {
        // Switched on by any means (the switch, the tray, `tavelo resume`,
        // or the end below): the timed pause is over.
        m_timer.stop();
        m_state.pausedUntil.save(m_state.prefs(), 0);
        return;
    }
    const auto left = std::chrono::milliseconds(end)
        - std::chrono::duration_cast<std::chrono::milliseconds>(clockNow().time_since_epoch());
    if (left.count() > 0)
        m_timer.start(std::min(left, m_longestWait));
    else
        m_state.captureEnabled.save(m_state.prefs(), true); // the cell is set at once: check() runs again
}

QString pauseEndText(system_clock::time_point end)
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(epochMs(end));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(epochMs(clockNow()));
    return QLocale().toString(
        at, at.date() == now.date() ? QStringLiteral("HH:mm") : QStringLiteral("ddd d MMM HH:mm"));
}

} // namespace tavelo
