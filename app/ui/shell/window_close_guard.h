#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/common/screen_context.h"

namespace tavelo {

// The window-lifecycle layer: from its start on, the window's close button
// no longer closes the window but opens the quit confirmation. It holds the
// rest of the window's views (the menu-bar layer, then the home screen).
class WindowCloseGuard : public QWidget {
    Q_OBJECT
public:
    explicit WindowCloseGuard(ScreenContext context, QWidget *parent = nullptr);

    void onWindowClose();

private:
    ScreenContext m_context;
    QPointer<QWidget> m_exitDialog; // the one open confirmation, if any
};

} // namespace tavelo
