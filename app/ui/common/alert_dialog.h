#pragma once

#include <QDialog>

#include <functional>

class QPushButton;
class QVBoxLayout;
class QHBoxLayout;

namespace tavelo {

// The window's alert dialog: an optional symbol, a title, optional content
// and a row of buttons. It is window-modal, returns at once when shown and
// deletes itself when closed; Escape closes it without acting. The first
// primary button is the default one (Return presses it).
class AlertDialog : public QDialog {
    Q_OBJECT
public:
    enum class ButtonRole { primary, secondary, plain };

    AlertDialog(QWidget *parent, const QString &title, const QString &symbol = QString());

    void setContent(QWidget *content);
    // A button at the foot; `action` runs on a press (it may close the dialog).
    QPushButton *addButton(const QString &text, ButtonRole role, std::function<void()> action);

    // Shows the dialog over its window.
    void present();

private:
    QVBoxLayout *m_layout;
    QHBoxLayout *m_buttons;
    bool m_hasDefault = false;
};

// Asks `title` with the primary button `confirmText` (which runs `confirmed`
// and closes) and the plain button "Close" (which only closes).
AlertDialog *confirmDialog(QWidget *parent, const QString &title, const QString &confirmText,
                           std::function<void()> confirmed, const QString &symbol = QString());

} // namespace tavelo
