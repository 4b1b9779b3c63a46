/*
 * Asks whether to quit and carries out the answer on the WindowManager it was given. exitDialog()
 * picks the parent, opens the dialog without blocking and returns, so the answer arrives later
 * through the buttons' clicked signals. Minimise and quit close the dialog, which deletes itself
 * on close, before they minimise or destroy the window; cancel goes straight to QDialog::reject()
 * and leaves the window alone. The window is held by reference, so it must outlive the dialog.
 */
#include "ui/shell/exit_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/window_manager.h"

namespace tavelo {

namespace {
QPushButton *largeButton(const QString &text, const QString &id, bool primary, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(id);
    button->setMinimumHeight(32);
    button->setCursor(Qt::PointingHandCursor);
    if (primary) {
        // Return picks the default button unless another one has the focus, so it minimises rather
        // than quits.
        button->setDefault(true);
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: palette(highlight); color: palette(highlighted-text); border: none;"
            " border-radius: 7px; padding: 6px 14px; font-weight: 600; }"
            "QPushButton:pressed { background: palette(dark); }"));
    } else {
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: palette(button); color: palette(button-text); border: 1px solid palette(mid);"
            " border-radius: 7px; padding: 6px 14px; }"
            "QPushButton:pressed { background: palette(midlight); }"));
    }
    return button;
}
} // namespace

ExitDialog::ExitDialog(WindowManager &window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("exitDialog"));
    setWindowTitle(QStringLiteral("Tavelo"));
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(280);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Are you sure you want to quit Tavelo?"), this);
    title->setObjectName(QStringLiteral("exitDialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(8);

    auto *minimize
        = largeButton(QStringLiteral("No, minimize to taskbar."), QStringLiteral("exitMinimizeButton"), true, this);
    auto *quit = largeButton(QStringLiteral("Yes, quit the app."), QStringLiteral("exitQuitButton"), false, this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("exitCancelButton"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: palette(highlight); border: none; padding: 4px; }"));
    layout->addWidget(minimize);
    layout->addWidget(quit);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);

    connect(minimize, &QPushButton::clicked, this, &ExitDialog::minimizeWindow);
    connect(quit, &QPushButton::clicked, this, &ExitDialog::quitApp);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void ExitDialog::minimizeWindow()
{
    // Copied out of the member first: close() on a WA_DeleteOnClose dialog ends its life, so
    // nothing after it may depend on a member.
    WindowManager &window = m_window;
    close();
    window.minimize();
}

void ExitDialog::quitApp()
{
    WindowManager &window = m_window;
    // Both flags change before anything is closed, so the window no longer counts as one to be
    // kept open when destroy() is reached.
    window.setPreventClose(false);
    window.setClosable(true);
    close();
    window.destroy();
}

ExitDialog *exitDialog(QWidget *context, WindowManager &window)
{
    // Without a context the dialog goes over the manager's own window.
    QWidget *parent = context ? context->window() : window.window();
    auto *dialog = new ExitDialog(window, parent);
    // Narrows the constructor's setModal(true), which would block the whole application, to the
    // parent window.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

} // namespace tavelo
