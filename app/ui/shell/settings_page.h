#pragma once

#include <QAbstractButton>
#include <QScrollArea>

#include <QCoroTask>

#include <functional>

#include "core/cell.h"
#include "models/enums.h"
#include "ui/common/screen_context.h"

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace tavelo {

class AlertDialog;
class AppState;
class ToggleSwitch;

// One accent colour as a round swatch; the chosen one wears a ring (white
// in the dark appearance, near-black in the light one).
class AccentSwatch : public QAbstractButton {
    Q_OBJECT
public:
    AccentSwatch(AppState &state, AccentColor accent, QWidget *parent = nullptr);

    static constexpr int kDiameter = 22;
    static constexpr qreal kRingWidth = 2.5;

    AccentColor accent() const { return m_accent; }
    bool hasRing() const;
    QColor ringColor() const;
    QSize sizeHint() const override { return { kDiameter + 8, kDiameter + 8 }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &m_state;
    AccentColor m_accent;
};

// The "Settings" page: every user setting in sections (appearance, history,
// capture, features, hotkey, startup, updates, data), one row each with its
// control, in a scrolling column at most 560 wide. Each control shows its
// cell and writes through the settings table (cell first, then the stored
// key); launch at login shows what the autostart entry says after each
// request.
class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(ScreenContext context, QWidget *parent = nullptr);

    static constexpr int kMaxWidth = 560;
    // Card widths offered: Small, Medium, Large.
    static constexpr double kCardWidths[] = { 250.0, 310.0, 390.0 };
    static constexpr int kHistoryCaps[] = { 500, 1000, 2000, 5000, 10000 };
    // Ages after which unpinned items are forgotten, in days (0: never).
    static constexpr int kForgetAfterDays[] = { 0, 1, 7, 30, 90 };

    // A cap as the menu shows it: "500", "1,000", "10,000".
    static QString formatCap(int value);
    // The card-size entry closest to a stored width.
    static int nearestCardSize(double width);
    static int nearestCap(int cap);
    // "Never", "1 day", "1 week", "1 month", "3 months".
    static QString formatAge(int days);
    static int nearestAge(int days);

    // Asks the autostart entry and shows its answer (at start and when shown).
    QCoro::Task<> refreshLaunchAtLogin();

    // "Keep unpinned items": takes a cap that deletes nothing at once; a
    // lower one asks first ("Keep 1,000 items? 213 unpinned items will be
    // deleted now.", Cancel by default) and the dialog is returned.
    AlertDialog *chooseCap(int cap);
    // "Forget unpinned items after": the same for an age; a shorter one
    // that forgets items at once asks first ("Forget unpinned items older
    // than 1 week? 213 unpinned items will be deleted now.").
    AlertDialog *chooseAge(int days);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A menu choice that may delete entries at once.
    struct DeletingChoice {
        int deleted = 0; // how many it deletes now
        QString question;
        QString menu; // object names
        QString dialog;
        std::function<void()> save;
        std::function<int()> storedEntry; // the menu entry of the stored value
    };
    AlertDialog *saveOrAskFirst(const DeletingChoice &choice);

    QVBoxLayout *section(const QString &title);
    QWidget *row(QVBoxLayout *section, const QString &label, QWidget *control);
    QLabel *caption(QVBoxLayout *section, const QString &text, const QString &id);
    ToggleSwitch *switchFor(const QString &id, Cell<bool> &cell, std::function<void(bool)> changed);
    QComboBox *menu(const QString &id, const QStringList &entries);

    void buildAppearance();
    void buildHistory();
    void buildCapture();
    void buildFeatures();
    void buildHotkey();
    void buildStartup();
    void buildUpdates();
    void buildData();
    QCoro::Task<> setLaunchAtLogin(bool enabled);

    ScreenContext m_context;
    QWidget *m_column;
    QVBoxLayout *m_layout;
    ToggleSwitch *m_launchAtLogin = nullptr;
};

} // namespace tavelo
