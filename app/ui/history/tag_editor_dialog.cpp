/*
 * Edits the tags of one entry directly in the history store, so closing the dialog has nothing
 * left to save. A chip click or an added tag goes to toggleTag(); the watch on the store then
 * calls rebuildChips(), which reads the tags in use and the entry's own tags afresh. The record
 * handed in supplies the key for these calls and stands in when the store no longer holds the
 * entry.
 */
#include "ui/history/tag_editor_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "capture/app_state.h"
#include "history/history_store.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icons.h"

namespace tavelo {

namespace {

// Every tag of the history, once each, by code unit.
QStringList tagsInUse(const ClipboardItems &items)
{
    QSet<QString> seen;
    for (const ClipboardItem &item : items)
        for (const QString &tag : item.tags())
            seen.insert(tag);
    // The set drops duplicates but has no defined order; without the sort below the chips could
    // change places between rebuilds. By code unit "Zed" comes before "apple", as Z is 90 and a is
    // 97.
    QStringList tags(seen.begin(), seen.end());
    std::sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) {
        return QStringView(a).compare(QStringView(b), Qt::CaseSensitive) < 0;
    });
    return tags;
}

} // namespace

TagEditorDialog::TagEditorDialog(QWidget *parent, AppState &state, ClipboardItem record)
    : AlertDialog(parent, QStringLiteral("Tags"), QStringLiteral("tag"))
    , m_state(state)
    , m_record(std::move(record))
{
    setObjectName(QStringLiteral("tagEditorDialog"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_chips = new QWidget(content);
    m_chips->setObjectName(QStringLiteral("tagChips"));
    m_chipLayout = new FlowLayout(m_chips, 6);
    column->addWidget(m_chips);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_newTag = new QLineEdit(content);
    m_newTag->setObjectName(QStringLiteral("newTagField"));
    m_newTag->setPlaceholderText(QStringLiteral("New tag"));
    auto *plus = new QToolButton(content);
    plus->setObjectName(QStringLiteral("addTagButton"));
    plus->setIcon(symbolQIcon(QStringLiteral("plus"), palette().color(QPalette::ButtonText)));
    plus->setToolTip(QStringLiteral("Add tag"));
    plus->setAutoRaise(true);
    plus->setFixedSize(28, 28);
    row->addWidget(m_newTag, 1);
    row->addWidget(plus);
    column->addLayout(row);
    content->setMinimumWidth(320);
    setContent(content);

    connect(m_newTag, &QLineEdit::returnPressed, this, &TagEditorDialog::addNewTag);
    connect(plus, &QToolButton::clicked, this, &TagEditorDialog::addNewTag);
    // Return belongs to the "New tag" field here: "Done" is not the default button.
    addButton(QStringLiteral("Done"), ButtonRole::primary, [this] { close(); })->setDefault(false);

    rebuildChips();
    m_state.historyStore().watch(this, [this](const ClipboardItems &) { rebuildChips(); });
    m_newTag->setFocus(Qt::OtherFocusReason);
}

// m_record is the copy taken at opening and is not updated, so its tags are out of date after the
// first toggle. The current entry is looked up by key; if it is gone, the copy is returned and the
// chips show the tags it had at opening.
ClipboardItem TagEditorDialog::liveRecord() const
{
    const RecordKey key = m_record.key();
    for (const ClipboardItem &item : m_state.historyStore().read())
        if (item.hasKey(key))
            return item;
    return m_record;
}

void TagEditorDialog::rebuildChips()
{
    // Later: the pressed chip may be the one whose toggle brought us here.
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *chip = item->widget()) {
            // A chip due for deletion lives on until the event loop runs, so it is hidden now to
            // keep it from showing among the new ones.
            chip->hide();
            chip->deleteLater();
        }
        // takeAt() hands over the layout item, which must be deleted here; doing so does not
        // delete the chip it refers to.
        delete item;
    }
    const QStringList tags = tagsInUse(m_state.historyStore().read());
    const QStringList chosen = liveRecord().tags();
    const QFontMetrics fm(font());
    for (const QString &tag : tags) {
        auto *chip = new QPushButton(m_chips);
        chip->setObjectName(QStringLiteral("tagChip_") + tag);
        chip->setCheckable(true);
        chip->setChecked(chosen.contains(tag));
        chip->setAutoDefault(false);
        // The text gets 220 - 24 = 196 pixels, which leaves the rest of the chip for the button's
        // own edges. The tool tip carries the full tag.
        chip->setText(fm.elidedText(tag, Qt::ElideRight, kMaxChipWidth - 24));
        chip->setToolTip(tag);
        chip->setMaximumWidth(kMaxChipWidth);
        chip->setProperty("tag", tag);
        // clicked follows a click but not setChecked(), so marking a chip above does not write to
        // the store. The handler captures the whole tag because the chip's text may be shortened.
        connect(
            chip, &QPushButton::clicked, this, [this, tag] { m_state.historyStore().toggleTag(m_record.key(), tag); });
        m_chipLayout->addWidget(chip);
        // Shown now, not on the layout's next turn: a chip still waiting to
        // be shown takes no room, and the size below would leave its row out.
        chip->show();
    }
    m_chips->setVisible(!tags.isEmpty());
    // Room for every row of chips at the dialog's width.
    adjustSize();
}

void TagEditorDialog::addNewTag()
{
    const QString tag = m_newTag->text().trimmed();
    if (tag.isEmpty())
        return;
    // toggleTag() would take away a tag the entry already has, so typing "work" again leaves the
    // entry as it is and just empties the field.
    if (!liveRecord().tags().contains(tag))
        m_state.historyStore().toggleTag(m_record.key(), tag);
    m_newTag->clear();
}

// The dialog keeps its own copy of the record, so the reference needs to be good only during this
// call.
TagEditorDialog *showTagEditor(QWidget *parent, AppState &state, const ClipboardItem &record)
{
    auto *dialog = new TagEditorDialog(parent, state, record);
    dialog->present();
    return dialog;
}

} // namespace tavelo
