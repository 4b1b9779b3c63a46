#pragma once

#include <QString>

namespace tavelo {

// Shows short messages ("Copied to clipboard") over the window. The window
// implements it; until one is set, toasts go nowhere.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void showToast(const QString &text) = 0;
};

} // namespace tavelo
