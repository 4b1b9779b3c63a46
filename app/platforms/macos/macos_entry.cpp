#include "macos_entry.h"

#include <QApplication>
#include <QLocale>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include "app_palette.h"
#include "functions/appearance_sync.h"
#include "functions/saved_data_loaders.h"
#include "layout_widgets/macos_window_manager_widget.h"
#include "providers/app_state.h"
#include "support/after_frame.h"
#include "support/error_view.h"

namespace tavelo {

MacosEntry::MacosEntry(ScreenContext context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("macosEntry"));
    // Application-wide presentation.
    QApplication::setApplicationDisplayName(QStringLiteral("Tavelo"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    AppState &state = m_context.state;
    state.themeProvider.watch(this, [this](bool) { _scheduleBuild(); });
    state.accentColorProvider.watch(this, [this](AccentColor) { _scheduleBuild(); });
    _build();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildGuarded([this] { return new MacosWindowManagerWidget(m_context); }));
}

// Theme and accent changed in one turn make one build.
void MacosEntry::_scheduleBuild()
{
    if (m_buildScheduled)
        return;
    m_buildScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_buildScheduled = false;
        _build();
    });
}

void MacosEntry::_build()
{
    ++m_builds;
    AppState &state = m_context.state;
    loadSavedData(state);
    const QPalette palette = appPalette(state.themeProvider.read(), state.accentColorProvider.read());
    // Set on the application (dialogs, menus, tool tips) and on this view
    // itself, so the window's own palette never shows through below it.
    QApplication::setPalette(palette);
    setPalette(palette);
    // After the frame: the host follows with the value the frame was drawn with.
    runAfterNextFrame(this, [this] {
        syncNativeAppearance(m_context.state.channels(), m_context.state.themeProvider.read());
    });
}

} // namespace tavelo
