#include "ui/history/card_actions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "history/app_state.h"
#include "history/card_selection.h"
#include "history/copy_item_to_clipboard.h"
#include "history/drag_payload.h"
#include "history/history_store.h"
#include "ui/history/history_source.h"

namespace tavelo {

void onCardClicked(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (!command && !shift) {
        if (!state.selectedItems.read().isEmpty()) {
            state.selectedItems.write({});
            state.selectionAnchor.write(std::nullopt);
        }
        const bool trim = modifiers.testFlag(Qt::AltModifier) || state.alwaysTrimCopiedText.read();
        copyItemToClipboard(state, record, trim);
        return;
    }
    const CardSelection current{state.selectedItems.read(), state.selectionAnchor.read()};
    const CardSelection next = toggleCardSelection(current, shownHistory(state), record.text(), shift);
    state.selectedItems.write(next.items);
    state.selectionAnchor.write(next.anchor);
}

void onPinPressed(AppState &state, const ClipboardItem &record)
{
    state.showToast(record.pinned() ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"));
    state.historyStore().pinSingleItem(record.text());
}

bool dragOutAllowed(AppState &state)
{
    return dragOutEnabled() && state.dragOutFlag.read();
}

std::unique_ptr<QMimeData> dragMimeDataFor(const ClipboardItem &record)
{
    const std::optional<DragPayload> payload = dragPayloadFor(record);
    if (!payload)
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    const QJsonObject local{{QStringLiteral("key"), record.text()}};
    mime->setData(QString::fromLatin1(kLocalDataMimeType), QJsonDocument(local).toJson(QJsonDocument::Compact));
    if (const auto *text = std::get_if<TextDragPayload>(&*payload)) {
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), text->text.toUtf8());
        mime->setText(text->text);
    } else if (const auto *file = std::get_if<FileDragPayload>(&*payload)) {
        mime->setUrls({QUrl::fromLocalFile(file->path)});
        mime->setProperty("suggestedName", file->path.section(QLatin1Char('/'), -1));
    }
    return mime;
}

} // namespace tavelo
