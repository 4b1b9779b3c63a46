#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <functional>

#include "services/launch_at_login.h"
#include "ui/common/screen_context.h"

class QIcon;
class QSystemTrayIcon;

namespace tavelo {

class TrayMenu;
class UpdateDialogs;

// The layer that keeps the application reachable in the background: the tray
// icon with its tooltip and menu, the global hotkey Ctrl+Shift+W, the update
// check shortly after launch and the update dialogs. It holds the home screen.
class TrayWidget : public QWidget {
    Q_OBJECT
public:
    using ChildBuilder = std::function<QWidget *()>;
    static inline const QString kIconPath = QStringLiteral(":/tavelo/assets/images/logo.png");
    static inline const QString kTrayIconName = QStringLiteral("trayIcon");
    static constexpr std::chrono::milliseconds kLaunchCheckDelay { 8000 };

    // `buildChild` makes the layer below (the home screen when not given).
    explicit TrayWidget(ScreenContext context, QWidget *parent = nullptr, ChildBuilder buildChild = {});
    ~TrayWidget() override;

    TrayMenu &trayMenu() const { return *m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // True once the menu is set and the launch check is scheduled.
    bool initialized() const { return m_initialized; }

    QCoro::Task<> onTrayMenuItemClick(QString key);
    // The logo, or while capture is paused the logo faded with a pause sign.
    static QIcon trayIcon(bool capturing);
    void bringWindowToFront();

    // How long after the menu is set the launch check runs (tests shorten it).
    static void setLaunchCheckDelay(std::chrono::milliseconds delay) { s_launchCheckDelay = delay; }

private:
    QCoro::Task<> initialise();
    QCoro::Task<> registerHotKeys();
    void installContextMenu();
    QCoro::Task<> toggleLaunchAtLogin();

    ScreenContext m_context;
    LaunchAtLogin m_launchAtLogin;
    TrayMenu *m_menu = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    UpdateDialogs *m_updateDialogs = nullptr;
    QTimer m_launchCheck;
    bool m_initialized = false;

    static inline std::chrono::milliseconds s_launchCheckDelay = kLaunchCheckDelay;
};

} // namespace tavelo
