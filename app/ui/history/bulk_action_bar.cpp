/*
 * Shows buttons for the multi-selection and keeps their labels in step with it. Watches on the
 * selection and on the history store both lead to refresh(), which rebuilds the texts from the
 * current values. The buttons hold no copy of the selection: each passes the state to a function
 * of bulk_actions, which reads it at the click. When such a function empties the selection, the
 * watch hides the bar again.
 */
#include "ui/history/bulk_action_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "capture/app_state.h"
#include "history/card_selection.h"
#include "history/history_store.h"
#include "ui/common/icons.h"
#include "ui/history/bulk_actions.h"

namespace tavelo {

namespace {

const QColor kGrey(0xFF8E8E93u);

QPushButton *smallButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    // In a dialog an auto-default button would answer Return, which must not pin, tag or delete by
    // accident.
    button->setAutoDefault(false);
    QFont font = button->font();
    font.setPixelSize(12);
    button->setFont(font);
    return button;
}

} // namespace

BulkActionBar::BulkActionBar(AppState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("bulkActionBar"));
    setFixedHeight(38);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("bulkSelectedCount"));
    QPalette grey = m_count->palette();
    grey.setColor(QPalette::WindowText, kGrey);
    m_count->setPalette(grey);
    row->addWidget(m_count);
    row->addStretch(1);
    m_pin = smallButton(QStringLiteral("bulkPinButton"), this);
    m_tag = smallButton(QStringLiteral("bulkTagButton"), this);
    m_delete = smallButton(QStringLiteral("bulkDeleteButton"), this);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("bulkClearButton"));
    m_clear->setIcon(symbolQIcon(QStringLiteral("xmark.circle"), kGrey));
    m_clear->setIconSize(QSize(16, 16));
    m_clear->setAutoRaise(true);
    m_clear->setFixedSize(26, 26);
    m_clear->setToolTip(QStringLiteral("Clear selection (Esc)"));
    // The stretch added before these keeps the count at the left and pushes the four buttons to
    // the right edge, in this order.
    for (QWidget *w : std::initializer_list<QWidget *> { m_pin, m_tag, m_delete, m_clear })
        row->addWidget(w);

    connect(m_pin, &QPushButton::clicked, this, [this] { bulkPin(m_state); });
    connect(m_tag, &QPushButton::clicked, this, [this] { showBulkTagDialog(this, m_state); });
    connect(m_delete, &QPushButton::clicked, this, [this] { requestBulkDelete(this, m_state); });
    connect(m_clear, &QToolButton::clicked, this, [this] { clearSelection(m_state); });

    // Sets the texts and the visibility for the selection that exists already, without waiting for
    // a change.
    refresh();
    m_state.selectedItems.watch(this, [this](const QSet<RecordKey> &) { refresh(); });
    // The selection can stay the same while its entries change: pinning the last unpinned one of
    // three turns "Pin 3" into "Unpin 3".
    m_state.historyStore().watch(this, [this](const ClipboardItems &) { refresh(); });
}

void BulkActionBar::refresh()
{
    const QSet<RecordKey> &selection = m_state.selectedItems.read();
    setVisible(!selection.isEmpty());
    // The texts keep their old values while the bar is hidden; they are set again when something
    // is selected.
    if (selection.isEmpty())
        return;
    const SelectionSummary summary = summarizeSelection(selection, m_state.historyStore().read());
    const QString n = QString::number(summary.count);
    m_count->setText(n + QStringLiteral(" selected"));
    m_pin->setText((summary.allPinned ? QStringLiteral("Unpin ") : QStringLiteral("Pin ")) + n);
    m_tag->setText(QStringLiteral("Tag ") + n + QStringLiteral("\u2026"));
    m_delete->setText(QStringLiteral("Delete ") + n);
}

} // namespace tavelo
