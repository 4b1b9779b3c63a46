#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace tavelo {

// The window's alert dialog: an optional symbol, a title, optional content
// and a row of buttons. It is window-modal, returns at once when shown and
// deletes itself when closed; Escape closes it without acting. The first
// primary button is the default one (Return presses it), unless another is
// made the default: a dialog that destroys something makes its cancelling
// button the default, so Return never deletes.
class AlertDialog : public QDialog {
    Q_OBJECT
public:
    enum class ButtonRole { primary, secondary, plain };

    AlertDialog(QWidget *parent, const QString &title, const QString &symbol = QString());

    void setContent(QWidget *content);
    // A button at the foot; `action` runs on a press (it may close the dialog).
    QPushButton *addButton(const QString &text, ButtonRole role, std::function<void()> action);
    // Makes `button` the one Return presses, and gives it the focus.
    void setDefaultButton(QPushButton *button);

    // Shows the dialog over its window.
    void present();

private:
    QVBoxLayout *m_layout;
    QHBoxLayout *m_buttons;
    bool m_hasDefault = false;
};

// What confirmDialog asks before something is destroyed.
struct Confirmation {
    QString title = {};
    QString confirmText = {}; // the primary button: runs `confirmed` and closes
    QString cancelText = QStringLiteral("Close"); // the default button: only closes
    QString symbol = {};
    std::function<void()> confirmed = {};
    // Runs when the dialog ends any other way: the cancel button, Return,
    // Escape, the window's close.
    std::function<void()> cancelled = {};
};

// Asks before a destructive action. The cancelling button is the default, so
// Return and Escape both keep everything.
AlertDialog *confirmDialog(QWidget *parent, Confirmation confirmation);
// The same with the plain button "Close" as the cancelling one.
AlertDialog *confirmDialog(QWidget *parent, const QString &title, const QString &confirmText,
    std::function<void()> confirmed, const QString &symbol = QString());

} // namespace tavelo
