/*
 * Fills the root with the guarded view chain and registers a toast overlay as the application
 * state's presenter for as long as the root lives.
 */
#include "ui/shell/app_root.h"

#include <QVBoxLayout>

#include "capture/app_state.h"
#include "ui/common/error_view.h"
#include "ui/shell/app_entry.h"
#include "ui/shell/toast_overlay.h"

namespace tavelo {

AppRoot::AppRoot(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("myApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildGuarded([this] { return new AppEntry(m_context); }));
    m_toasts = new ToastOverlay(this);
    m_context.state.setToastPresenter(m_toasts);
}

AppRoot::~AppRoot()
{
    // The overlay is destroyed with the other children after this body, so the state must let go
    // of it first.
    m_context.state.setToastPresenter(nullptr);
}

} // namespace tavelo
