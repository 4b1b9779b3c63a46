/*
 * Ties the tray icon, the global hotkey and the update check to the application state and the
 * window. The constructor makes the menu, the dialogs and the child view, then starts
 * initialise(), a coroutine that sets up the icon before it waits for the launch-at-login state.
 * Menu clicks arrive by key in onTrayMenuItemClick(), which acts on the state or the window; the
 * menu follows the cells, and its tooltipChanged signal updates the icon. A coroutine may outlive
 * the widget, so a QPointer is checked before members are used after a wait.
 */
#include "ui/shell/tray_widget.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <QCoroFuture>

#include "capture/app_state.h"
#include "capture/capture_pause.h"
#include "core/logging.h"
#include "platform/linux/hot_key_registrar.h"
#include "services/update_checker.h"
#include "ui/common/error_view.h"
#include "ui/common/window_manager.h"
#include "ui/shell/center_window.h"
#include "ui/shell/home_screen.h"
#include "ui/shell/tray_menu.h"
#include "ui/shell/update_dialogs.h"

namespace tavelo {

namespace {

// Said once per run on standard error, whatever the number of attempts.
void tellOnce(bool &told, const QString &message)
{
    if (told)
        return;
    told = true;
    qCWarning(lcUi).noquote() << message;
}

// File-wide rather than members, so a second TrayWidget in the same process does not repeat the
// messages.
bool s_toldNoTray = false;
bool s_toldHotKey = false;

// The messages are made outside the coroutines: g++ 12 cannot compile
// QStringLiteral in a coroutine body.
QString noTrayMessage()
{
    return QStringLiteral("Tavelo: no system tray is available; the window stays reachable with Ctrl+Shift+W.");
}

QString hotKeyMessage(HotKeyRegistration outcome, const HotKey &hotKey)
{
    if (outcome == HotKeyRegistration::Taken)
        return QStringLiteral("Tavelo: the hotkey %1 is already taken by another program; use the tray icon to "
                              "bring the window to the front.")
            .arg(hotKey.text());
    return QStringLiteral("Tavelo: the hotkey %1 could not be registered on this desktop.").arg(hotKey.text());
}

} // namespace

QIcon TrayWidget::trayIcon(bool capturing)
{
    if (capturing)
        return QIcon(kIconPath);
    // Paused: the logo faded, with a pause sign in its lower right corner.
    const QPixmap logo = QIcon(kIconPath).pixmap(64, 64);
    // The badge is a circle from 30 to 64 on both axes, so its centre is 47. The bars span 39 to
    // 45 and 49 to 55, leaving a gap of 4 around x = 47, and run from 38 to 56, which centres them
    // vertically too. Only the logo is drawn at reduced opacity.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.45);
    painter.drawPixmap(0, 0, logo);
    painter.setOpacity(1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe0, 0x6c, 0x00));
    painter.drawEllipse(QRectF(30, 30, 34, 34));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(39, 38, 6, 18));
    painter.drawRect(QRectF(49, 38, 6, 18));
    // Painting must end before QIcon takes its copy of the pixmap.
    painter.end();
    return QIcon(pixmap);
}

TrayWidget::TrayWidget(ScreenContext context, QWidget *parent, ChildBuilder buildChild)
    : QWidget(parent)
    , m_context(context)
    , m_launchAtLogin(context.state.channels())
{
    setObjectName(QStringLiteral("trayWidget"));
    m_menu = new TrayMenu(m_context.state, this);
    connect(m_menu, &TrayMenu::itemClicked, this, [this](const QString &key) { onTrayMenuItemClick(key); });
    // Registers itself with UpdateChecker, so it has to exist before the launch check can report
    // anything.
    m_updateDialogs = new UpdateDialogs(this);

    m_launchCheck.setSingleShot(true);
    connect(&m_launchCheck, &QTimer::timeout, this, [this] {
        // The flag as it is now, not as it was at start.
        UpdateChecker::launchCheck(m_context.state.updateCheckFlag.read());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!buildChild)
        buildChild = [this] { return new HomeScreen(m_context); };
    layout->addWidget(buildGuarded(buildChild));

    // Runs at once up to its first real wait, so m_tray is already set when the constructor
    // returns.
    initialise();
}

TrayWidget::~TrayWidget()
{
    // The hotkey stays registered for the run; only the icon goes.
    if (m_tray)
        m_tray->hide();
}

QCoro::Task<> TrayWidget::initialise()
{
    QPointer<TrayWidget> self(this);
    registerHotKeys();

    m_tray = new QSystemTrayIcon(trayIcon(m_menu->capturing()), this);
    m_tray->setObjectName(kTrayIconName);
    m_tray->setContextMenu(m_menu->menu()); // right click opens it, without raising the window
    // Trigger is a plain click; other activation reasons, such as the one for the context menu,
    // leave the window alone.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            bringWindowToFront();
    });
    connect(m_menu, &TrayMenu::tooltipChanged, m_tray, [this](const QString &tooltip) {
        m_tray->setToolTip(tooltip);
        m_tray->setIcon(trayIcon(m_menu->capturing()));
    });
    // The menu's first tooltipChanged was emitted in its constructor, before the connection above
    // existed, so the starting text is set by hand.
    m_tray->setToolTip(m_menu->tooltip());
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        tellOnce(s_toldNoTray, noTrayMessage());
    // Called even without a tray: Qt adds a visible icon by itself if a tray appears later.
    m_tray->show();

    const std::optional<bool> launchAtLogin = co_await m_launchAtLogin.isEnabled();
    if (!self)
        co_return;
    // An empty result means the state could not be told, and the cell then keeps its value.
    if (launchAtLogin)
        m_context.state.launchAtLogin.write(*launchAtLogin);
    installContextMenu();
    m_launchCheck.start(s_launchCheckDelay);
    m_initialized = true;
}

QCoro::Task<> TrayWidget::registerHotKeys()
{
    QPointer<TrayWidget> self(this);
    const HotKey hotKey; // Ctrl+Shift+W, a new identifier each time
    // The registration outlasts this widget, so the callback holds a QPointer and does nothing
    // once the widget is gone.
    std::function<void()> keyDown = [self] {
        if (self)
            self->bringWindowToFront();
    };
    // The task is made before it is awaited: g++ 12 destroys a lambda that is
    // turned into a std::function inside a co_await expression twice.
    QCoro::Task<HotKeyRegistration> registration
        = HotKeyRegistrar::instance().registerHotKey(hotKey, std::move(keyDown));
    // Nothing after this wait touches a member, so no check of self is needed.
    const HotKeyRegistration outcome = co_await registration;
    if (outcome != HotKeyRegistration::Registered)
        tellOnce(s_toldHotKey, hotKeyMessage(outcome, hotKey));
}

void TrayWidget::installContextMenu()
{
    // The tooltip is also set directly below, since refresh() signals only when something changed.
    m_menu->refresh();
    if (m_tray)
        m_tray->setToolTip(m_menu->tooltip());
}

void TrayWidget::bringWindowToFront()
{
    centerWindow(m_context.window);
}

// The key is taken by value: a reference to the signal's argument could dangle once the coroutine
// has been suspended.
QCoro::Task<> TrayWidget::onTrayMenuItemClick(QString key)
{
    QPointer<TrayWidget> self(this);
    AppState &state = m_context.state;
    if (key == TrayMenu::kShowWindow) {
        bringWindowToFront();
    } else if (key == TrayMenu::kToggleCapture) {
        // Negates the cell, not the item's mark, which Qt has already flipped by the time the
        // click arrives.
        co_await state.captureEnabled.save(state.prefs(), !state.captureEnabled.read());
    } else if (key == TrayMenu::kPauseTenMinutes) {
        co_await state.capturePause().pauseFor(std::chrono::minutes(10));
    } else if (key == TrayMenu::kPauseOneHour) {
        co_await state.capturePause().pauseFor(std::chrono::hours(1));
    } else if (key == TrayMenu::kPauseUntilResumed) {
        co_await state.capturePause().pauseUntilResumed();
    } else if (key == TrayMenu::kCheckUpdates) {
        bringWindowToFront();
        co_await UpdateChecker::checkInteractive();
    } else if (key == TrayMenu::kToggleLaunchAtLogin) {
        co_await toggleLaunchAtLogin();
    } else if (key == TrayMenu::kExitApp) {
        WindowManager &window = m_context.window;
        // WindowCloseGuard turned this flag on; with it off, its onWindowClose() returns early and
        // quitting from the menu opens no confirmation.
        window.setPreventClose(false);
        window.setClosable(true);
        window.destroy();
    }
    // A checkbox item toggles its own mark when clicked; the cells decide it.
    if (self)
        installContextMenu();
}

QCoro::Task<> TrayWidget::toggleLaunchAtLogin()
{
    QPointer<TrayWidget> self(this);
    AppState &state = m_context.state;
    // A local helper lives in the coroutine's frame, so the second wait still has it if the widget
    // is destroyed during the first.
    LaunchAtLogin helper(state.channels());
    const bool desired = !state.launchAtLogin.read();
    const LaunchAtLogin::Outcome outcome = co_await helper.setEnabled(desired); // enable or disable
    if (!outcome.ok)
        qCDebug(lcUi).noquote() << "Launch at login could not be changed:" << outcome.error;
    // The state is read back whether or not the change worked. If turning it on from false fails,
    // isEnabled() still gives false, and writing that equal value makes the menu clear the mark
    // the click had set.
    const std::optional<bool> now = co_await helper.isEnabled();
    if (self && now)
        state.launchAtLogin.write(*now);
}

} // namespace tavelo
