/*
 * Edits a list of program names on a working copy and writes it to the preferences only on OK. The
 * list widget holds that copy: it is filled from the stored text, names() reads it back, and
 * addName and "Remove" change it. After each change refreshRecent rebuilds the box of recently
 * seen programs, so that it offers only names not yet listed. Cancel drops the edits with the
 * dialog.
 */
#include "ui/shell/ignored_programs_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/app_state.h"
#include "core/ignored_programs.h"

namespace tavelo {

IgnoredProgramsDialog::IgnoredProgramsDialog(AppState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ignoredProgramsDialog"));
    setWindowTitle(QStringLiteral("Ignored programs"));
    auto *layout = new QVBoxLayout(this);
    auto *intro = new QLabel(QStringLiteral("Nothing these programs copy is recorded. A program is named as its "
                                            "window class, its process or its Flatpak id says (any case)."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ignoredProgramsList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const QString &name : ignoredProgramsFromText(state.ignoredPrograms.read()))
        m_list->addItem(name);
    layout->addWidget(m_list);
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    remove->setObjectName(QStringLiteral("removeIgnoredProgramButton"));
    connect(remove, &QPushButton::clicked, this, [this] {
        // Deleting a QListWidgetItem also takes it out of its list. selectedItems() returns a
        // separate list of pointers, so the loop is not disturbed by the removals.
        qDeleteAll(m_list->selectedItems());
        // A removed program that was seen copying becomes available in the box again.
        refreshRecent();
    });
    layout->addWidget(remove, 0, Qt::AlignLeft);

    auto *byName = new QHBoxLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("ignoredProgramName"));
    m_name->setPlaceholderText(QStringLiteral("Program name"));
    auto *add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("addIgnoredProgramButton"));
    // Used by the button and by Return. The field is emptied even when addName turns the name down
    // as blank or already listed.
    const auto addTyped = [this] {
        addName(m_name->text());
        m_name->clear();
    };
    connect(add, &QPushButton::clicked, this, addTyped);
    connect(m_name, &QLineEdit::returnPressed, this, addTyped);
    byName->addWidget(m_name, 1);
    byName->addWidget(add);
    layout->addLayout(byName);

    auto *recent = new QHBoxLayout;
    recent->addWidget(new QLabel(QStringLiteral("Seen copying:"), this));
    m_recent = new QComboBox(this);
    m_recent->setObjectName(QStringLiteral("recentProgramsBox"));
    auto *addRecent = new QPushButton(QStringLiteral("Add"), this);
    addRecent->setObjectName(QStringLiteral("addRecentProgramButton"));
    // An empty box gives an empty text, which addName ignores.
    connect(addRecent, &QPushButton::clicked, this, [this] { addName(m_recent->currentText()); });
    recent->addWidget(m_recent, 1);
    recent->addWidget(addRecent);
    layout->addLayout(recent);
    // Needs m_list and m_recent, so it runs only after both are created.
    refreshRecent();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The only place where the setting is written; it is saved before accept() closes the
        // dialog.
        m_state.ignoredPrograms.save(m_state.prefs(), ignoredProgramsToText(names()));
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 460);
}

// The base class goes first, because the default button is chosen during the show and clearing it
// earlier would have no lasting effect.
void IgnoredProgramsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Return in the name field adds the name; it never presses a button (the
    // button box makes OK the default as it is shown).
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // Both flags have to go: an auto-default button becomes the default again as soon as it
        // gets the focus, and clearing that flag alone leaves a default already set.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

QStringList IgnoredProgramsDialog::names() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out.append(m_list->item(i)->text());
    return out;
}

// Trims first, then compares without case: with "Editor" listed, " editor " is dropped and the
// first spelling stays. The check against names() keeps duplicates out, however the name was
// entered.
void IgnoredProgramsDialog::addName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || names().contains(trimmed, Qt::CaseInsensitive))
        return;
    m_list->addItem(trimmed);
    refreshRecent();
}

// Starts from an empty box each time, so an earlier choice in it is not kept. With "Editor" and
// "viewer" seen and "EDITOR" listed, only "viewer" is offered.
void IgnoredProgramsDialog::refreshRecent()
{
    m_recent->clear();
    const QStringList listed = names();
    for (const QString &program : m_state.recentCopyingPrograms.read())
        if (!listed.contains(program, Qt::CaseInsensitive))
            m_recent->addItem(program);
    // Greys the box out when every program seen is already listed, or none has been seen.
    m_recent->setEnabled(m_recent->count() > 0);
}

} // namespace tavelo
