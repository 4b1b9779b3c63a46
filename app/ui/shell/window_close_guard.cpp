#include "ui/shell/window_close_guard.h"

#include <QVBoxLayout>

#include "ui/common/error_view.h"
#include "ui/common/window_manager.h"
#include "ui/shell/exit_dialog.h"
#include "ui/shell/tray_widget.h"

namespace tavelo {

WindowCloseGuard::WindowCloseGuard(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("windowCloseGuard"));
    connect(&m_context.window, &WindowManager::closeRequested, this, &WindowCloseGuard::onWindowClose);
    m_context.window.setPreventClose(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The next layer of the view chain: the menu-bar layer (tray icon, its
    // menu, the global hotkey), which builds the home screen itself.
    layout->addWidget(buildGuarded([this] { return new TrayWidget(m_context); }));
}

void WindowCloseGuard::onWindowClose()
{
    if (!m_context.window.isPreventClose())
        return;
    if (m_exitDialog) { // a second click on the close button
        m_exitDialog->raise();
        m_exitDialog->activateWindow();
        return;
    }
    m_exitDialog = exitDialog(this, m_context.window);
}

} // namespace tavelo
