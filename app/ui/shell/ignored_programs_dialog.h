#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;

namespace tavelo {

class AppState;

// Edits the programs whose copies are never recorded: names are added by
// hand or from the programs seen copying in this run, and removed; OK saves
// the list (ignoredPrograms).
class IgnoredProgramsDialog : public QDialog {
    Q_OBJECT
public:
    explicit IgnoredProgramsDialog(AppState &state, QWidget *parent = nullptr);

    QStringList names() const;
    void addName(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshRecent();

    AppState &m_state;
    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_recent = nullptr;
};

} // namespace tavelo
