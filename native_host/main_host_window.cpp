#include "main_host_window.h"

#include <QApplication>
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
    if (event->button() == Qt::LeftButton) {
        m_movePending = true;
        m_pressPos = event->globalPosition().toPoint();
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void MainHostWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_movePending || !event->buttons().testFlag(Qt::LeftButton)) {
        m_movePending = false;
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    event->accept();
    if ((event->globalPosition().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_movePending = false;
    startSystemMove();
}

void MainHostWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_movePending = false;
    QMainWindow::mouseReleaseEvent(event);
}

bool MainHostWindow::startSystemMove()
{
    return windowHandle() && windowHandle()->startSystemMove();
}

} // namespace tavelo
