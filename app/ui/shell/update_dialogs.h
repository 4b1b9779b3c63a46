#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>

#include "services/update_checker.h"

class QWidget;

namespace tavelo {

// The update checks' dialogs over the main window: a newer version with its
// download link, "up to date", or that the check failed. While it exists it
// is where UpdateChecker shows its outcomes. A new outcome replaces the
// dialog still on show.
class UpdateDialogs : public QObject, public UpdatePresenter {
    Q_OBJECT
public:
    explicit UpdateDialogs(QWidget *window);
    ~UpdateDialogs() override;

    void showUpdateAvailable(const AppcastItem &latest, const QString &currentVersion) override;
    void showUpToDate(const QString &currentVersion) override;
    void showCheckFailed(const QString &reason) override;

    // The dialog on show, if any.
    QMessageBox *current() const { return m_dialog; }

private:
    QMessageBox *openDialog(const QString &id, const QString &title, const QString &text, const QString &details);

    QPointer<QWidget> m_window;
    QPointer<QMessageBox> m_dialog;
};

} // namespace tavelo
