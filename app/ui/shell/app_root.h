#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

namespace tavelo {

class ToastOverlay;

// The root view inside the host's container: the view chain (AppEntry and
// below) and, over it, the toasts of the window.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(ScreenContext context, QWidget *parent = nullptr);
    ~AppRoot() override;

    ToastOverlay *toasts() const { return m_toasts; }

private:
    ScreenContext m_context;
    ToastOverlay *m_toasts = nullptr;
};

} // namespace tavelo
