/*
 * Stacks the window's view chain and its toast overlay, and routes the application state's toasts
 * to that overlay for as long as this view lives.
 */
#include "my_app.h"

#include <QVBoxLayout>

#include "layout_widgets/toast_overlay.h"
#include "macos_entry.h"
#include "providers/app_state.h"
#include "support/error_view.h"

namespace tavelo {

MyApp::MyApp(ScreenContext context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("myApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildGuarded([this] { return new MacosEntry(m_context); }));
    m_toasts = new ToastOverlay(this);
    m_context.state.setToastPresenter(m_toasts);
}

MyApp::~MyApp()
{
    // Child widgets are deleted after this body, so the state lets go of the overlay while it
    // still exists.
    m_context.state.setToastPresenter(nullptr);
}

} // namespace tavelo
