#pragma once

#include <QWidget>

#include "screen_context.h"

namespace tavelo {

class ToastOverlay;

// The root view inside the host's container: the view chain (MacosEntry and
// below) and, over it, the toasts of the window.
class MyApp : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(ScreenContext context, QWidget *parent = nullptr);
    ~MyApp() override;

    ToastOverlay *toasts() const { return m_toasts; }

private:
    ScreenContext m_context;
    ToastOverlay *m_toasts = nullptr;
};

} // namespace tavelo
