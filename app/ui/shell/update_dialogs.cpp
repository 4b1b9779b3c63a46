/*
 * Shows the outcome of an update check in a message box that does not block the window. The
 * constructor registers the object as UpdateChecker's presenter, and the three show methods then
 * receive the results. They share openDialog(), which closes the previous box and prepares a new
 * one; the caller adds the buttons and shows it. Boxes delete themselves on close, so m_dialog is
 * a QPointer that turns null by itself.
 */
#include "ui/shell/update_dialogs.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace tavelo {

UpdateDialogs::UpdateDialogs(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    UpdateChecker::setPresenter(this);
}

UpdateDialogs::~UpdateDialogs()
{
    // Another instance may have registered since; its registration must stay.
    if (UpdateChecker::presenter() == this)
        UpdateChecker::setPresenter(nullptr);
    // The box's parent is the top-level window, not this object, so it would otherwise stay open.
    if (m_dialog)
        m_dialog->deleteLater();
}

QMessageBox *UpdateDialogs::openDialog(
    const QString &id, const QString &title, const QString &text, const QString &details)
{
    if (m_dialog)
        m_dialog->close();
    auto *box = new QMessageBox(m_window ? m_window->window() : nullptr);
    box->setObjectName(id);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setWindowTitle(QStringLiteral("Software Update"));
    box->setIconPixmap(QPixmap(QStringLiteral(":/tavelo/assets/images/logo.png")));
    box->setText(title);
    box->setInformativeText(text);
    if (!details.isEmpty())
        box->setDetailedText(details);
    m_dialog = box;
    return box;
}

void UpdateDialogs::showUpdateAvailable(const AppcastItem &latest, const QString &currentVersion)
{
    QMessageBox *box = openDialog(QStringLiteral("updateAvailableDialog"),
        QStringLiteral("A new version of Tavelo is available!"),
        QStringLiteral("Tavelo %1 is now available — you have %2.").arg(latest.version, currentVersion), latest.title);
    // Without a valid link there is nothing to download, and the box offers only OK.
    if (latest.downloadUrl.isValid()) {
        QPushButton *download = box->addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
        download->setObjectName(QStringLiteral("updateDownloadButton"));
        download->setToolTip(latest.downloadUrl.toString());
        // Copied because the dialog stays open after this call returns, when latest may no longer
        // exist.
        const QUrl url = latest.downloadUrl;
        connect(download, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
        // As the only button with the reject role, it also serves Escape and the close button.
        box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(download);
    } else {
        box->addButton(QMessageBox::Ok);
    }
    box->show();
}

void UpdateDialogs::showUpToDate(const QString &currentVersion)
{
    QMessageBox *box = openDialog(QStringLiteral("upToDateDialog"), QStringLiteral("You’re up to date!"),
        QStringLiteral("Tavelo %1 is currently the newest version available.").arg(currentVersion), {});
    box->addButton(QMessageBox::Ok);
    box->show();
}

void UpdateDialogs::showCheckFailed(const QString &reason)
{
    QMessageBox *box = openDialog(QStringLiteral("updateErrorDialog"), QStringLiteral("Update Error!"),
        QStringLiteral("An error occurred in retrieving update information. "
                       "Please try again later."),
        reason);
    // Replaces the logo that openDialog() set; the reason itself sits in the expandable details.
    box->setIcon(QMessageBox::Warning);
    box->addButton(QMessageBox::Ok);
    box->show();
}

} // namespace tavelo
