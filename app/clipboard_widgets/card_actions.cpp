/*
 * Turns gestures on a history card into changes of AppState, and builds the mime data for dragging
 * a card out. A click either copies the card or changes the selection, depending on the modifiers.
 * Selecting, pinning and dragging name a record by its text.
 */
#include "card_actions.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "functions/card_selection.h"
#include "functions/copy_item_to_clipboard.h"
#include "functions/drag_payload.h"
#include "history_source.h"
#include "providers/app_state.h"
#include "providers/clipboard_items_notifier.h"

namespace tavelo {

void onCardClicked(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers)
{
    // On macOS Qt reports the Command key as ControlModifier.
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (!command && !shift) {
        // A plain click ends a running selection, anchor included, and still copies the card.
        if (!state.selectedItemsProvider.read().isEmpty()) {
            state.selectedItemsProvider.write({});
            state.selectionAnchorProvider.write(std::nullopt);
        }
        const bool trim = modifiers.testFlag(Qt::AltModifier) || state.alwaysTrimCopiedTextProvider.read();
        // The returned task is dropped: it starts at once and holds its own copy of the record, so
        // the caller's reference need not last.
        copyItemToClipboard(state, record, trim);
        return;
    }
    const CardSelection current{state.selectedItemsProvider.read(), state.selectionAnchorProvider.read()};
    const CardSelection next = _handleSelectTap(current, shownHistory(state), record.text(), shift);
    state.selectedItemsProvider.write(next.items);
    state.selectionAnchorProvider.write(next.anchor);
}

void onPinPressed(AppState &state, const ClipboardItem &record)
{
    // Worded from the state before the change: a pinned record is announced as "Unpinned".
    state.showToast(record.pinned() ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"));
    state.clipboardNotifierProvider().pinSingleItem(record.text());
}

bool _draggable(AppState &state)
{
    return kDragOutEnabled && state.dragOutFlagProvider.read();
}

// Gives null when the record has no drag payload, so the caller has to check.
std::unique_ptr<QMimeData> _dragItemFor(const ClipboardItem &record)
{
    const std::optional<DragPayload> payload = dragPayloadFor(record);
    if (!payload)
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    const QJsonObject local{{QStringLiteral("key"), record.text()}};
    // A record with the text abc travels as {"key":"abc"}, next to the text or file form added
    // below.
    mime->setData(QString::fromLatin1(kLocalDataMimeType), QJsonDocument(local).toJson(QJsonDocument::Compact));
    if (const auto *text = std::get_if<TextDragPayload>(&*payload)) {
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), text->text.toUtf8());
        mime->setText(text->text);
    } else if (const auto *file = std::get_if<FileDragPayload>(&*payload)) {
        mime->setUrls({QUrl::fromLocalFile(file->path)});
        // The part after the last slash: "/a/b/c.png" suggests "c.png".
        mime->setProperty("suggestedName", file->path.section(QLatin1Char('/'), -1));
    }
    return mime;
}

} // namespace tavelo
