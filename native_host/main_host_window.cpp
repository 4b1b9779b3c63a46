#include "main_host_window.h"

#include <QMouseEvent>
#include <QWindow>

#include "appearance_channel.h"
#include "core/method_channel.h"
#include "launch_at_startup.h"
#include "pasteboard_channel.h"
#include "translucent_container.h"

namespace tavelo {

namespace {
// The window's first frame; App sets its own size and position at start.
constexpr QSize kInitialSize(800, 650);
} // namespace

MainHostWindow::MainHostWindow(ChannelRegistry &channels, QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainHostWindow"));
    // The title stays: the window manager draws it and task bars list it.
    setWindowTitle(QStringLiteral("Tavelo"));
    resize(kInitialSize);
    // A see-through window needs an alpha channel from the start (before the
    // native window exists); the container decides how much shows through.
    setAttribute(Qt::WA_TranslucentBackground);

    m_container = new TranslucentContainer(this);
    const QRect frame = geometry();
    setCentralWidget(m_container);
    setGeometry(frame); // the window keeps its first frame, not the container's size

    channels.setHandler(channels::kPasteboard, pasteboardChannelHandler());
    channels.setHandler(channels::kAppearance, appearanceChannelHandler(this));
    channels.setHandler(channels::kLaunchAtStartup, launchAtStartupChannelHandler());
}

QWidget *MainHostWindow::rootView() const
{
    return m_container->uiViewController();
}

void MainHostWindow::bringToFront()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainHostWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove()) {
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

} // namespace tavelo
