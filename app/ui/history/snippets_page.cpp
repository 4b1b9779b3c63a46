/*
 * Puts an empty state and a card grid in one column and lets showList() decide which of the two is
 * visible. The row model is built on the application state's view of the snippets; its reset and a
 * change of the search text both lead back to showList(). The grid's signals carry just a row
 * number, which copySnippet() and confirmDelete() turn into a record through the model, so a row
 * means something only until the next reset.
 */
#include "ui/history/snippets_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "capture/copy_item_to_clipboard.h"
#include "history/snippet_store.h"
#include "ui/common/alert_dialog.h"
#include "ui/common/icons.h"
#include "ui/history/card_style.h"
#include "ui/history/new_snippet_sheet.h"
#include "ui/history/snippet_grid_view.h"
#include "ui/history/snippet_list_model.h"

namespace tavelo {

SnippetsPage::SnippetsPage(ScreenContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("snippetsPage"));
    AppState &state = m_context.state;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 4);
    auto *title = new QLabel(QStringLiteral("Snippets"), this);
    title->setObjectName(QStringLiteral("snippetsTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    header->addWidget(title);
    header->addStretch(1);
    m_newButton = new QPushButton(QStringLiteral("New Snippet"), this);
    m_newButton->setObjectName(QStringLiteral("newSnippetButton"));
    m_newButton->setAutoDefault(false);
    connect(m_newButton, &QPushButton::clicked, this, [this] { openNewSnippetSheet(m_context.state, this); });
    header->addWidget(m_newButton);
    layout->addLayout(header);

    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("snippetsEmptyState"));
    auto *empty = new QVBoxLayout(m_empty);
    auto *icon = new QLabel(m_empty);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("snippetsEmptyText"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setWordWrap(true);
    // The muted colour of the appearance, now and after every change.
    auto mute = [this, icon](bool dark) {
        const QColor muted = CardStyle::forAppearance(dark).muted;
        // The pixmap is drawn in a fixed colour, so a new appearance needs a new pixmap; the
        // palette set below recolours only text.
        icon->setPixmap(symbolIcon(QStringLiteral("bookmark"), 36, muted, devicePixelRatioF()));
        for (QLabel *label : { icon, m_emptyText }) {
            label->setAlignment(Qt::AlignCenter);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, muted);
            label->setPalette(pal);
        }
    };
    mute(state.darkMode.read());
    state.darkMode.watch(m_empty, mute);
    empty->addStretch(1);
    empty->addWidget(icon);
    empty->addSpacing(10);
    empty->addWidget(m_emptyText);
    empty->addStretch(1);
    layout->addWidget(m_empty, 1);

    m_model = new SnippetListModel(state.snippetsView(), this);
    m_grid = new SnippetGridView(
        m_model, [&state] { return state.darkMode.read(); }, this);
    connect(m_grid, &SnippetGridView::copyRequested, this, &SnippetsPage::copySnippet);
    connect(m_grid, &SnippetGridView::deleteRequested, this, &SnippetsPage::confirmDelete);
    layout->addWidget(m_grid, 1);
    // The grid asks for the appearance through the callback given above and is not told when it
    // changes. A scroll area shows its content on the viewport, so that is the widget to repaint.
    state.darkMode.watch(m_grid, [this](bool) { m_grid->viewport()->update(); });

    // No signal has arrived yet, so the first choice between grid and empty state is made by hand.
    // The model, the grid and the empty state's widgets must all exist by this point.
    showList();
    connect(m_model, &QAbstractItemModel::modelReset, this, &SnippetsPage::showList);
    // Going from one search without matches to another leaves the list empty, yet the quoted text
    // has to change; this watch covers that whether or not the model resets.
    state.searchQuery.watch(this, [this](const QString &) { showList(); });
}

// The text is quoted untrimmed: "abc" gives No snippets match 'abc', and a single space counts as
// a search too.
QString SnippetsPage::emptyTextFor(const QString &search)
{
    if (search.isEmpty())
        return QStringLiteral("No snippets yet. Save one from any clipboard card, or click New Snippet.");
    return QStringLiteral("No snippets match '") + search + QLatin1Char('\'');
}

bool SnippetsPage::showsEmptyState() const
{
    // isHidden() reports the widget's own flag, so the answer holds even before the page is on
    // screen, when isVisible() would be false.
    return !m_empty->isHidden();
}

QString SnippetsPage::emptyText() const
{
    return m_emptyText->text();
}

void SnippetsPage::showList()
{
    const bool none = m_model->rowCount() == 0;
    // Set even while the grid is showing, so emptyText() follows the search text at all times.
    m_emptyText->setText(emptyTextFor(m_context.state.searchQuery.read()));
    m_empty->setVisible(none);
    m_grid->setVisible(!none);
}

void SnippetsPage::copySnippet(int row)
{
    // Exactly as stored: never trimmed, whatever the modifiers or the
    // always-trim setting.
    if (const ClipboardItem *snippet = m_model->snippetAt(row))
        copyItemToClipboard(m_context.state, *snippet, false);
}

// Returns as soon as the dialog is presented, without waiting for an answer; the result is null
// when the row has no snippet.
AlertDialog *SnippetsPage::confirmDelete(int row)
{
    const ClipboardItem *snippet = m_model->snippetAt(row);
    if (!snippet)
        return nullptr;
    // The list can change while the dialog is open, which would leave the pointer stale and the
    // row naming another snippet. The key is copied now, so "Delete" removes the snippet that was
    // asked about.
    const RecordKey key = snippet->key();
    auto *dialog = new AlertDialog(this, QStringLiteral("Delete snippet?"), QStringLiteral("bookmark"));
    dialog->setObjectName(QStringLiteral("deleteSnippetDialog"));
    AppState &state = m_context.state;
    dialog->addButton(QStringLiteral("Delete"), AlertDialog::ButtonRole::primary, [&state, dialog, key] {
        state.snippetStore().removeSnippet(key);
        dialog->close();
    });
    QPushButton *cancel = dialog->addButton(
        QStringLiteral("Cancel"), AlertDialog::ButtonRole::secondary, [dialog] { dialog->close(); });
    dialog->present();
    dialog->setDefaultButton(cancel); // Return keeps the snippet
    return dialog;
}

} // namespace tavelo
