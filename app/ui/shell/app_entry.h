#pragma once

#include <QWidget>

#include "ui/common/screen_context.h"

namespace tavelo {

// The root of the window's views. Each build (at start, and again whenever
// the theme or the accent colour changes) starts the six saved-data loaders,
// applies the application's look (Fusion style, the light or dark palette in
// the accent colour) and, once the frame it produces has been painted, tells
// the host window which appearance to take. Its first build also installs
// the application's wheel rule (WheelFocusGuard).
class AppEntry : public QWidget {
    Q_OBJECT
public:
    explicit AppEntry(ScreenContext context, QWidget *parent = nullptr);

    int buildCount() const { return m_builds; }

private:
    void scheduleBuild();
    void rebuild();

    ScreenContext m_context;
    bool m_buildScheduled = false;
    int m_builds = 0;
};

} // namespace tavelo
