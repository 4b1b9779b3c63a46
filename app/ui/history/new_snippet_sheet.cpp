/*
 * Builds the dialog for a new snippet and stores what was typed. Each edit of the document runs
 * fitField(), which sets the field's height, and "Save" hands the text to the snippet store before
 * closing. The sheet is made to be opened through openNewSnippetSheet(), which shows it without
 * blocking and puts the cursor in the field.
 */
#include "ui/history/new_snippet_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "history/snippet_store.h"

namespace tavelo {

// The parent is the top-level window, so the window-modal sheet blocks that window as a whole. The
// minimum width follows it too: a window 1000 wide gives 1000 - 2 * 140 = 720, and one 500 wide
// gives 320, not 220.
NewSnippetSheet::NewSnippetSheet(AppState &state, QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr)
    , m_state(state)
{
    setObjectName(QStringLiteral("newSnippetSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("New Snippet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    auto *title = new QLabel(QStringLiteral("New Snippet"), this);
    title->setObjectName(QStringLiteral("newSnippetTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    layout->addSpacing(12);

    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("snippetTextField"));
    m_field->setPlaceholderText(QStringLiteral("Snippet text"));
    // Tab moves on to the buttons instead of typing a tab character.
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(m_field->document(), &QTextDocument::contentsChanged, this, &NewSnippetSheet::fitField);
    layout->addWidget(m_field);
    layout->addSpacing(16);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("newSnippetCancel"));
    cancel->setAutoDefault(false);
    cancel->setMinimumHeight(30);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    auto *saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("newSnippetSave"));
    saveButton->setAutoDefault(false);
    saveButton->setMinimumHeight(30);
    connect(saveButton, &QPushButton::clicked, this, &NewSnippetSheet::save);
    row->addWidget(cancel);
    row->addWidget(saveButton);
    layout->addLayout(row);

    // Inset from the window's sides like a sheet.
    if (QWidget *window = parentWidget())
        setMinimumWidth(qMax(320, window->width() - 2 * kSideInset));
    // No edit has happened yet, so the first height must be set here.
    fitField();
}

// Empty text still gets one line, and 12 visual lines get the height of 8. The frame adds the
// document margin twice, above and below, plus the widget's own margins.
void NewSnippetSheet::fitField()
{
    // A plain-text document's height counts visual lines.
    const int lines = qBound(1, int(m_field->document()->size().height()), kMaxLines);
    const QMargins margins = m_field->contentsMargins();
    const int frame = 2 * int(m_field->document()->documentMargin()) + margins.top() + margins.bottom();
    m_field->setFixedHeight(lines * m_field->fontMetrics().lineSpacing() + frame);
}

void NewSnippetSheet::save()
{
    const bool added = m_state.snippetStore().addSnippet(m_field->toPlainText());
    // Closing only schedules the deletion, so m_state can still be used for the toast.
    close();
    if (added)
        m_state.showToast(QStringLiteral("Snippet saved"));
}

// The returned pointer is good only until the sheet closes and deletes itself.
NewSnippetSheet *openNewSnippetSheet(AppState &state, QWidget *parent)
{
    auto *sheet = new NewSnippetSheet(state, parent);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    sheet->field()->setFocus();
    return sheet;
}

} // namespace tavelo
