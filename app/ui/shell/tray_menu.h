#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;

namespace tavelo {

class AppState;

// The tray icon's menu and tooltip, drawn from the cells: the check marks of
// "Capture Clipboard" and "Launch at Login" and the tooltip follow
// captureEnabled, pausedUntil and launchAtLogin whoever writes them.
// Clicks are reported by the item's key; acting on them is the owner's job.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    static inline const QString kToggleCapture = QStringLiteral("toggle_capture");
    static inline const QString kPauseTenMinutes = QStringLiteral("pause_10m");
    static inline const QString kPauseOneHour = QStringLiteral("pause_1h");
    static inline const QString kPauseUntilResumed = QStringLiteral("pause_until_resumed");
    static inline const QString kToggleLaunchAtLogin = QStringLiteral("toggle_launch_at_login");
    static inline const QString kShowWindow = QStringLiteral("show_window");
    static inline const QString kCheckUpdates = QStringLiteral("check_updates");
    static inline const QString kExitApp = QStringLiteral("exit_app");

    enum class Kind { normal, checkbox, separator };
    // One entry as the menu shows it now.
    struct Item {
        QString key; // empty for separators
        QString label;
        Kind kind;
        bool checked;
        bool enabled;
    };

    explicit TrayMenu(AppState &state, QObject *parent = nullptr);
    ~TrayMenu() override;

    QMenu *menu() const { return m_menu.get(); }
    QString tooltip() const { return m_tooltip; }
    bool capturing() const { return m_capturing; }
    QList<Item> items() const;
    QAction *action(const QString &key) const;

    // Redraws the tooltip and the check marks from the cells.
    void refresh();

Q_SIGNALS:
    void itemClicked(const QString &key);
    // The tooltip, or whether capture runs, changed.
    void tooltipChanged(const QString &tooltip);

private:
    QAction *addMenuItem(const QString &key, const QString &label, bool checkable);

    AppState &m_state;
    std::unique_ptr<QMenu> m_menu;
    QString m_tooltip;
    bool m_capturing = true;
};

} // namespace tavelo
