#include "ui/history/edit_item_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "history/history_store.h"
#include "ui/common/icons.h"

namespace tavelo {

EditItemDialog::EditItemDialog(QWidget *parent, AppState &state, ClipboardItem record)
    : QDialog(parent ? parent->window() : nullptr)
    , m_state(state)
    , m_record(std::move(record))
{
    setObjectName(QStringLiteral("editItemDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: a press outside it must reach us (see eventFilter).
    setWindowModality(Qt::NonModal);
    // The window's name says what it is for: viewing and editing the text.
    setWindowTitle(QStringLiteral("Edit item"));
    qApp->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(10);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("editItemField"));
    m_field->setPlainText(m_record.text());
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_field->setTabChangesFocus(true); // Tab reaches the buttons
    layout->addWidget(m_field, 1);

    auto *buttons = new QHBoxLayout;
    const QColor iconColor = palette().color(QPalette::ButtonText);
    auto *saveAsNewButton
        = new QPushButton(symbolQIcon(QStringLiteral("plus"), iconColor), QStringLiteral("Save as new item"), this);
    saveAsNewButton->setObjectName(QStringLiteral("saveAsNewItemButton"));
    auto *saveButton = new QPushButton(
        symbolQIcon(QStringLiteral("square.and.arrow.down"), iconColor), QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveItemButton"));
    for (QPushButton *button : { saveAsNewButton, saveButton }) {
        button->setAutoDefault(false);
        buttons->addWidget(button, 1);
    }
    layout->addLayout(buttons);
    connect(saveAsNewButton, &QPushButton::clicked, this, &EditItemDialog::saveAsNew);
    connect(saveButton, &QPushButton::clicked, this, &EditItemDialog::save);
    connect(m_field->document(), &QTextDocument::contentsChanged, this, &EditItemDialog::fitField);

    // Wide enough to read a paragraph: a part of the window, within bounds.
    // (The fit below sizes the dialog to its contents, which alone would
    // make it as narrow as its two buttons.)
    const int hostWidth = parentWidget() ? parentWidget()->width() : kMaxWidth;
    setMinimumWidth(qBound(kMinWidth, hostWidth * 6 / 10, kMaxWidth));
    fitField();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->moveCursor(QTextCursor::End);
}

bool EditItemDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere else in the application closes the dialog without
    // saving, and goes no further (it does not also click a card).
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() != this && !qobject_cast<QMenu *>(widget->window())) {
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditItemDialog::fitField()
{
    // The field grows with its text up to half the window (or screen), then scrolls.
    const QWidget *host = parentWidget();
    const int room = host ? host->height() : (screen() ? screen()->availableGeometry().height() : 800);
    const QFontMetrics fm(m_field->font());
    const int lines = qMax(3, int(m_field->document()->size().height()));
    const int wanted = lines * fm.lineSpacing() + 2 * m_field->frameWidth() + 12;
    m_field->setMinimumHeight(qBound(fm.lineSpacing() * 3, wanted, qMax(fm.lineSpacing() * 3, room / 2)));
    adjustSize();
}

void EditItemDialog::saveAsNew()
{
    m_state.historyStore().addTextItem(m_field->toPlainText());
    close();
}

void EditItemDialog::save()
{
    const QString text = m_field->toPlainText();
    m_state.historyStore().addTextItem(text);
    if (text != m_record.text())
        m_state.historyStore().removeSingleItem(m_record.key());
    close();
}

EditItemDialog *showEditItemDialog(QWidget *parent, AppState &state, const ClipboardItem &record)
{
    auto *dialog = new EditItemDialog(parent, state, record);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

} // namespace tavelo
