#include "ui/shell/app_entry.h"

#include <QApplication>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "services/appearance_sync.h"
#include "ui/common/after_frame.h"
#include "ui/common/app_palette.h"
#include "ui/common/error_view.h"
#include "ui/common/wheel_focus_guard.h"
#include "ui/shell/window_close_guard.h"

namespace tavelo {

AppEntry::AppEntry(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("appEntry"));
    // Application-wide presentation.
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelo"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    WheelFocusGuard::install(qobject_cast<QApplication *>(QCoreApplication::instance()));

    AppState &state = m_context.state;
    state.darkMode.watch(this, [this](bool) { scheduleBuild(); });
    state.accentColor.watch(this, [this](AccentColor) { scheduleBuild(); });
    rebuild();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildGuarded([this] { return new WindowCloseGuard(m_context); }));
}

// Theme and accent changed in one turn make one build.
void AppEntry::scheduleBuild()
{
    if (m_buildScheduled)
        return;
    m_buildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_buildScheduled = false;
        rebuild();
    });
}

void AppEntry::rebuild()
{
    ++m_builds;
    AppState &state = m_context.state;
    loadSettings(state.prefs(), state);
    const QPalette palette = appPalette(state.darkMode.read(), state.accentColor.read());
    // Set on the application (dialogs, menus, tool tips) and on this view
    // itself, so the window's own palette never shows through below it.
    QApplication::setPalette(palette);
    setPalette(palette);
    // After the frame: the host follows with the value the frame was drawn with.
    runAfterNextFrame(
        this, [this] { syncNativeAppearance(m_context.state.channels(), m_context.state.darkMode.read()); });
}

} // namespace tavelo
