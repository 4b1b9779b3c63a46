/*
 * Builds the tray's popup menu and keeps its marks and tooltip in step with the application state.
 * Writes to the watched cells lead to refresh(), which works everything out again from the cells;
 * clicks go the other way, out through itemClicked with the item's key, without changing the state
 * here. The key is kept in the QAction's data, so action() and items() read the live menu and no
 * second list has to match it.
 */
#include "ui/shell/tray_menu.h"

#include <QAction>
#include <QMenu>

#include "capture/app_state.h"
#include "capture/capture_pause.h"

namespace tavelo {

TrayMenu::TrayMenu(AppState &state, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    addMenuItem(kToggleCapture, QStringLiteral("Capture Clipboard"), true);
    addMenuItem(kPauseTenMinutes, QStringLiteral("Pause for 10 minutes"), false);
    addMenuItem(kPauseOneHour, QStringLiteral("Pause for 1 hour"), false);
    addMenuItem(kPauseUntilResumed, QStringLiteral("Pause until resumed"), false);
    addMenuItem(kToggleLaunchAtLogin, QStringLiteral("Launch at Login"), true);
    m_menu->addSeparator();
    addMenuItem(kShowWindow, QStringLiteral("Show Window"), false);
    m_menu->addSeparator();
    addMenuItem(kCheckUpdates, QStringLiteral("Check for Updates…"), false);
    addMenuItem(kExitApp, QStringLiteral("Quit Tavelo"), false);

    // Every write, also of an equal value: a refused change puts the mark back.
    m_state.captureEnabled.listen(this, [this](bool) { refresh(); });
    // Moving the end of a pause leaves captureEnabled false, yet the time in the tooltip must
    // change.
    m_state.pausedUntil.watch(this, [this](qint64) { refresh(); });
    m_state.launchAtLogin.listen(this, [this](bool) { refresh(); });
    refresh();
}

// Defined here because the header only forward-declares QMenu, and unique_ptr needs the complete
// type to delete it.
TrayMenu::~TrayMenu() = default;

QAction *TrayMenu::addMenuItem(const QString &key, const QString &label, bool checkable)
{
    QAction *action = m_menu->addAction(label);
    action->setObjectName(key);
    action->setData(key);
    action->setCheckable(checkable);
    // triggered comes from a user's activation, not from setChecked(), so marks set by refresh()
    // are not reported as clicks.
    connect(action, &QAction::triggered, this, [this, key] { Q_EMIT itemClicked(key); });
    return action;
}

QAction *TrayMenu::action(const QString &key) const
{
    for (QAction *action : m_menu->actions())
        if (!action->isSeparator() && action->data().toString() == key)
            return action;
    return nullptr;
}

QList<TrayMenu::Item> TrayMenu::items() const
{
    QList<Item> items;
    for (const QAction *action : m_menu->actions()) {
        if (action->isSeparator()) {
            items.append({ QString(), QString(), Kind::separator, false, false });
            continue;
        }
        items.append({ action->data().toString(), action->text(), action->isCheckable() ? Kind::checkbox : Kind::normal,
            action->isChecked(), action->isEnabled() });
    }
    return items;
}

void TrayMenu::refresh()
{
    const bool capturing = m_state.captureEnabled.read();
    const std::optional<std::chrono::system_clock::time_point> end = m_state.capturePause().pausedUntil();
    const QString tooltip = capturing ? QStringLiteral("Tavelo")
        : end                         ? QStringLiteral("Tavelo (paused until %1)").arg(pauseEndText(*end))
                                      : QStringLiteral("Tavelo (paused)");
    // m_capturing is stored before the signal because the receiver reads capturing() to choose the
    // icon. The first call passes this test, as m_tooltip is still empty.
    if (tooltip != m_tooltip || capturing != m_capturing) {
        m_tooltip = tooltip;
        m_capturing = capturing;
        Q_EMIT tooltipChanged(m_tooltip);
    }
    // action() gives null for an unknown key, so both checkbox items must be added before the
    // first refresh().
    action(kToggleCapture)->setChecked(capturing);
    action(kToggleLaunchAtLogin)->setChecked(m_state.launchAtLogin.read());
}

} // namespace tavelo
