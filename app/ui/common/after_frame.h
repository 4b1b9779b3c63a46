#pragma once

#include <QWidget>

#include <functional>

namespace tavelo {

// Calls `done` once, in the event-loop turn after the next frame of the
// widget's window has been painted (a repaint is requested here). While the
// window is not shown, that is after it is first shown and painted.
void runAfterNextFrame(QWidget *widget, std::function<void()> done);

} // namespace tavelo
