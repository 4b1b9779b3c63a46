/*
 * Puts the application in the system tray, answers the global hotkey, and hosts the main view as
 * its only laid-out child. The constructor builds the menu and the child, then starts _init(),
 * which makes the icon at once and finishes when the launch at login state is known. Menu clicks
 * arrive as keys in onTrayMenuItemClick(), which acts on the state cells and then redraws the menu
 * from them. The coroutines are started without being awaited, so each guards itself with a
 * QPointer and tests it before using members after a wait.
 */
#include "macos_tray_widget.h"

#include <QDebug>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <cstdio>

#include "center_window.h"
#include "functions/sparkle_updater.h"
#include "macos_home_screen.h"
#include "providers/app_state.h"
#include "providers/clipboard_capture.h"
#include "support/error_view.h"
#include "support/hot_key_registrar.h"
#include "support/window_manager.h"
#include "tray_menu.h"
#include "update_dialogs.h"

namespace tavelo {

namespace {

// Said once per run on standard error, whatever the number of attempts.
void tellOnce(bool &told, const QString &message)
{
    if (told)
        return;
    told = true;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::fflush(stderr);
}

// One flag for each message, so a missing tray does not silence the hotkey message. They sit
// outside the widget, so a second widget in the same run does not repeat either one.
bool s_toldNoTray = false;
bool s_toldHotKey = false;

// The messages are made outside the coroutines: g++ 12 cannot compile
// QStringLiteral in a coroutine body.
QString noTrayMessage()
{
    return QStringLiteral("Tavelo: no system tray is available; the window stays reachable with Ctrl+Shift+W.");
}

// Only called for a failed registration. Taken gets its own text because there the user can be
// told what stands in the way; other failures share the general one.
QString hotKeyMessage(HotKeyRegistration outcome, const HotKey &hotKey)
{
    if (outcome == HotKeyRegistration::Taken)
        return QStringLiteral("Tavelo: the hotkey %1 is already taken by another program; use the tray icon to "
                              "bring the window to the front.")
            .arg(hotKey.text());
    return QStringLiteral("Tavelo: the hotkey %1 could not be registered on this desktop.").arg(hotKey.text());
}

} // namespace

MacosTrayWidget::MacosTrayWidget(ScreenContext context, QWidget *parent, ChildBuilder buildChild)
    : QWidget(parent), m_context(context), m_launchAtLogin(context.state.channels())
{
    setObjectName(QStringLiteral("macosTrayWidget"));
    m_menu = new TrayMenu(m_context.state, this);
    connect(m_menu, &TrayMenu::itemClicked, this, [this](const QString &key) { onTrayMenuItemClick(key); });
    m_updateDialogs = new UpdateDialogs(this);

    m_launchCheck.setSingleShot(true);
    connect(&m_launchCheck, &QTimer::timeout, this, [this] {
        // The flag as it is now, not as it was at start.
        SparkleUpdater::launchCheck(m_context.state.updateCheckFlagProvider.read());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A caller may supply its own child; without one the home screen is built. buildGuarded() gets
    // the builder rather than a finished widget, so construction happens inside it.
    if (!buildChild)
        buildChild = [this] { return new MacosHomeScreen(m_context); };
    layout->addWidget(buildGuarded(buildChild));

    // A QCoro task runs at once up to its first suspension, so the tray icon exists when the
    // constructor returns; the rest of _init() may come later.
    _init();
}

MacosTrayWidget::~MacosTrayWidget()
{
    // The hotkey stays registered for the run; only the icon goes.
    if (m_tray)
        m_tray->hide();
}

QCoro::Task<> MacosTrayWidget::_init()
{
    QPointer<MacosTrayWidget> self(this);
    // Not awaited: the icon must not wait for the outcome of the registration.
    registerHotKeys();

    m_tray = new QSystemTrayIcon(QIcon(kIconPath), this);
    m_tray->setObjectName(kTrayIconName);
    m_tray->setContextMenu(m_menu->menu()); // right click opens it, without raising the window
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            bringWindowToFront();
    });
    connect(m_menu, &TrayMenu::tooltipChanged, m_tray, &QSystemTrayIcon::setToolTip);
    // The signal reports later changes only, so the first tooltip is set by hand.
    m_tray->setToolTip(m_menu->tooltip());
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        tellOnce(s_toldNoTray, noTrayMessage());
    // Shown even when no tray was found: Qt puts the icon up if a tray appears later.
    m_tray->show();

    const std::optional<bool> launchAtLogin = co_await m_launchAtLogin.isEnabled();
    if (!self)
        co_return;
    // An empty answer means the state is unknown, and the cell then keeps its value.
    if (launchAtLogin)
        m_context.state.launchAtLoginProvider.write(*launchAtLogin);
    _setContextMenu();
    m_launchCheck.start(s_launchCheckDelay);
    m_initialized = true;
}

QCoro::Task<> MacosTrayWidget::registerHotKeys()
{
    QPointer<MacosTrayWidget> self(this);
    const HotKey hotKey; // Ctrl+Shift+W, a new identifier each time
    // The registration outlives this widget, so the handler holds a guarded pointer and a key
    // press after the widget is gone does nothing.
    std::function<void()> keyDown = [self] {
        if (self)
            self->bringWindowToFront();
    };
    // The task is made before it is awaited: g++ 12 destroys a lambda that is
    // turned into a std::function inside a co_await expression twice.
    QCoro::Task<HotKeyRegistration> registration =
        HotKeyRegistrar::instance().registerHotKey(hotKey, std::move(keyDown));
    const HotKeyRegistration outcome = co_await registration;
    if (outcome != HotKeyRegistration::Registered)
        tellOnce(s_toldHotKey, hotKeyMessage(outcome, hotKey));
}

void MacosTrayWidget::_setContextMenu()
{
    m_menu->refresh();
    if (m_tray)
        m_tray->setToolTip(m_menu->tooltip());
}

void MacosTrayWidget::bringWindowToFront()
{
    centerWindow(m_context.window);
}

// The key is taken by value: a reference could dangle once the coroutine suspends and the emitting
// call has returned.
QCoro::Task<> MacosTrayWidget::onTrayMenuItemClick(QString key)
{
    QPointer<MacosTrayWidget> self(this);
    AppState &state = m_context.state;
    if (key == TrayMenu::kShowWindow) {
        bringWindowToFront();
    } else if (key == TrayMenu::kToggleCapture) {
        co_await setCaptureEnabled(state, !state.captureEnabledProvider.read());
    } else if (key == TrayMenu::kCheckUpdates) {
        bringWindowToFront();
        co_await SparkleUpdater::checkInteractive();
    } else if (key == TrayMenu::kToggleLaunchAtLogin) {
        co_await _toggleLaunchAtLogin();
    } else if (key == TrayMenu::kExitApp) {
        WindowManager &window = m_context.window;
        window.setPreventClose(false);
        window.setClosable(true);
        window.destroy();
    }
    // A checkbox item toggles its own mark when clicked; the cells decide it.
    if (self)
        _setContextMenu();
}

QCoro::Task<> MacosTrayWidget::_toggleLaunchAtLogin()
{
    QPointer<MacosTrayWidget> self(this);
    AppState &state = m_context.state;
    // A local helper lives in the coroutine frame, so it stays valid over both waits even if the
    // widget is destroyed meanwhile.
    LaunchAtLogin helper(state.channels());
    const bool desired = !state.launchAtLoginProvider.read();
    const LaunchAtLogin::Outcome outcome = co_await helper.setEnabled(desired); // enable or disable
    if (!outcome.ok)
        qDebug().noquote() << "Launch at login could not be changed:" << outcome.error;
    // The cell takes what the system reports, not what was asked for. If it holds false, enabling
    // fails and the system still says false, the cell stays false and the menu refresh takes back
    // the mark set by the click.
    const std::optional<bool> now = co_await helper.isEnabled();
    if (self && now)
        state.launchAtLoginProvider.write(*now);
}

} // namespace tavelo
