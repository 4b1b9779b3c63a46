/*
 * Builds the menu bar as a tree of Qt objects owned by the given widget and ties its entries to
 * window actions or dialogs. The handlers run long after this function has returned, so they
 * capture pointers by value: a plain one to the window manager, which has to outlive the bar, and
 * a guarded one to the widget the dialogs open over.
 */
#include "ui/shell/application_menu.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>

#include "core/environment.h"
#include "ui/common/window_manager.h"
#include "ui/shell/center_window.h"
#include "ui/shell/exit_dialog.h"

namespace tavelo {

QMenuBar *applicationMenu(ScreenContext screens, QWidget *context)
{
    WindowManager *window = &screens.window;
    // Turns null when the widget is destroyed, so a handler passes null instead of a dangling
    // pointer.
    QPointer<QWidget> dialogContext(context);
    auto *bar = new QMenuBar(context);
    bar->setObjectName(QStringLiteral("applicationMenu"));
    // The bar belongs to the window, also where the desktop offers a global menu.
    bar->setNativeMenuBar(false);

    QMenu *app = bar->addMenu(QStringLiteral("Tavelo"));
    app->setObjectName(QStringLiteral("taveloMenu"));
    QObject::connect(app, &QMenu::aboutToShow, app, [window] { window->restore(); });
    QAction *about = app->addAction(QStringLiteral("About Tavelo"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, app, [dialogContext] {
        // The text is shown as HTML, so the version is escaped; a "<" in it would otherwise be
        // read as markup.
        QMessageBox::about(dialogContext, QStringLiteral("About Tavelo"),
            QStringLiteral("<b>Tavelo</b><br>Version %1<br>Clipboard history for your desktop.")
                .arg(Environment::current().version().toHtmlEscaped()));
    });
    QAction *quit = app->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    // Left to itself, Qt guesses a role from texts such as "Quit" and may move the entry to the
    // system's application menu on macOS; NoRole keeps it in this menu.
    quit->setMenuRole(QAction::NoRole);
    QObject::connect(quit, &QAction::triggered, app, [dialogContext, window] { exitDialog(dialogContext, *window); });

    QMenu *windowMenu = bar->addMenu(QStringLiteral("Window"));
    windowMenu->setObjectName(QStringLiteral("windowMenu"));
    QObject::connect(windowMenu->addAction(QStringLiteral("Minimize")), &QAction::triggered, windowMenu,
        [window] { window->minimize(); });
    QObject::connect(windowMenu->addAction(QStringLiteral("Zoom")), &QAction::triggered, windowMenu,
        [window] { window->toggleZoom(); });
    QObject::connect(windowMenu->addAction(QStringLiteral("Toggle Full Screen")), &QAction::triggered, windowMenu,
        [window] { window->toggleFullScreen(); });
    QObject::connect(windowMenu->addAction(QStringLiteral("Bring to front")), &QAction::triggered, windowMenu,
        [window] { centerWindow(*window); });
    return bar;
}

} // namespace tavelo
