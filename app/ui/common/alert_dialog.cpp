/*
 * Builds an alert as one vertical column, an optional symbol, the heading and a button row that
 * stays last, and shows it without blocking the caller. The expected order is to construct, add
 * content and buttons, then call present(); confirmDialog() runs that sequence for a two-button
 * question. Answers come back through callbacks, and the dialog frees itself on closing, so a
 * returned pointer is good only while the dialog is open.
 */
#include "ui/common/alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/icons.h"

namespace tavelo {

AlertDialog::AlertDialog(QWidget *parent, const QString &title, const QString &symbol)
    : QDialog(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("alertDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 18, 20, 16);
    m_layout->setSpacing(12);
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("alertSymbol"));
        icon->setPixmap(symbolIcon(symbol, 28, palette().color(QPalette::WindowText), devicePixelRatioF()));
        m_layout->addWidget(icon, 0, Qt::AlignHCenter);
    }
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("alertTitle"));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignCenter);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    heading->setMaximumWidth(420);
    m_layout->addWidget(heading);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_layout->addLayout(m_buttons);
}

void AlertDialog::setContent(QWidget *content)
{
    content->setParent(this);
    // The button row is the last item, so count() - 1 is the slot just above it. With a symbol the
    // column holds 3 items and the content goes in at index 2; a second call lands below the first
    // content.
    m_layout->insertWidget(m_layout->count() - 1, content);
}

QPushButton *AlertDialog::addButton(const QString &text, ButtonRole role, std::function<void()> action)
{
    auto *button = new QPushButton(text, this);
    button->setAutoDefault(false);
    // The flag is also set by setDefaultButton(), so a primary button added after that call
    // doesn't take Return back.
    if (role == ButtonRole::primary && !m_hasDefault) {
        button->setDefault(true);
        m_hasDefault = true;
    }
    if (role == ButtonRole::plain)
        button->setFlat(true);
    if (role != ButtonRole::plain)
        button->setMinimumHeight(30);
    connect(button, &QPushButton::clicked, this, std::move(action));
    m_buttons->addWidget(button, role == ButtonRole::plain ? 0 : 1);
    return button;
}

void AlertDialog::setDefaultButton(QPushButton *button)
{
    // The search is recursive, so push buttons inside the content lose their default state as
    // well.
    for (QPushButton *other : findChildren<QPushButton *>())
        other->setDefault(other == button);
    m_hasDefault = true;
    button->setFocus(Qt::OtherFocusReason);
}

void AlertDialog::present()
{
    adjustSize();
    show();
    raise();
    activateWindow();
}

AlertDialog *confirmDialog(QWidget *parent, Confirmation confirmation)
{
    auto *dialog = new AlertDialog(parent, confirmation.title, confirmation.symbol);
    dialog->addButton(confirmation.confirmText, AlertDialog::ButtonRole::primary,
        [dialog, confirmed = std::move(confirmation.confirmed)] {
            // The callback runs while the dialog is still open. It is called without a test, so
            // the caller must supply it.
            confirmed();
            dialog->accept();
        });
    QPushButton *cancel
        = dialog->addButton(confirmation.cancelText, AlertDialog::ButtonRole::plain, [dialog] { dialog->reject(); });
    // QDialog emits finished for the cancel button, Escape and the window's close alike, so one
    // connection covers them all.
    if (confirmation.cancelled)
        QObject::connect(
            dialog, &QDialog::finished, dialog, [cancelled = std::move(confirmation.cancelled)](int result) {
                if (result != QDialog::Accepted)
                    cancelled();
            });
    dialog->present();
    // The confirm button became the default when it was added as the first primary one; here the
    // default and the focus pass to the cancel button.
    dialog->setDefaultButton(cancel);
    return dialog;
}

AlertDialog *confirmDialog(QWidget *parent, const QString &title, const QString &confirmText,
    std::function<void()> confirmed, const QString &symbol)
{
    return confirmDialog(
        parent, { .title = title, .confirmText = confirmText, .symbol = symbol, .confirmed = std::move(confirmed) });
}

} // namespace tavelo
