/*
 * Carries out what a click, a button press or a drag on a history card asks for. onCardClicked
 * handles the card itself and onPinPressed its pin, while onCardActionPressed sends each button of
 * the action row to its function. The changes go to the stores and the clipboard held by AppState,
 * and a toast reports most of them. Dialogs and the snippet coroutine finish after the call has
 * returned, so they keep their own copy of the record and need the state to outlive them.
 */
#include "ui/history/card_actions.h"

#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "capture/app_state.h"
#include "capture/copy_item_to_clipboard.h"
#include "core/system_clipboard.h"
#include "history/card_selection.h"
#include "history/drag_payload.h"
#include "history/history_store.h"
#include "history/long_text_work.h"
#include "history/snippet_store.h"
#include "ui/common/alert_dialog.h"
#include "ui/history/edit_item_dialog.h"
#include "ui/history/history_source.h"
#include "ui/history/tag_editor_dialog.h"

namespace tavelo {

void onCardClicked(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers)
{
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (!command && !shift) {
        // With nothing selected neither value is written, so a plain click is then only a copy.
        if (!state.selectedItems.read().isEmpty()) {
            state.selectedItems.write({});
            state.selectionAnchor.write(std::nullopt);
        }
        copyItem(state, record, modifiers);
        return;
    }
    // The next selection is worked out from the old items and anchor together, and both results
    // are written, so that the two stay a pair.
    const CardSelection current { state.selectedItems.read(), state.selectionAnchor.read() };
    const CardSelection next = toggleCardSelection(current, shownHistory(state), record.key(), shift);
    state.selectedItems.write(next.items);
    state.selectionAnchor.write(next.anchor);
}

void onPinPressed(AppState &state, const ClipboardItem &record)
{
    // The text is chosen before the store inverts the pin: a record that is pinned now is about to
    // be unpinned.
    state.showToast(record.pinned() ? QStringLiteral("Unpinned") : QStringLiteral("Pinned"));
    state.historyStore().pinSingleItem(record.key());
}

void onCardActionPressed(QWidget *parent, AppState &state, const ClipboardItem &record, const DetectedContent &kind,
    CardPart part, Qt::KeyboardModifiers modifiers)
{
    switch (part) {
    case CardPart::contentAction:
        runContentAction(state, kind);
        break;
    case CardPart::deleteButton:
        requestDeleteItem(parent, state, record);
        break;
    case CardPart::copyButton:
        copyItem(state, record, modifiers);
        break;
    case CardPart::snippetButton:
        saveItemAsSnippet(state, record);
        break;
    case CardPart::tagsButton:
        showTagEditor(parent, state, record);
        break;
    case CardPart::openButton:
        openItem(parent, state, record);
        break;
    // No button of the action row: the pin has its own function, onPinPressed, and a click on the
    // card goes to onCardClicked. They are listed without a default so that the compiler can warn
    // about a part added later.
    case CardPart::none:
    case CardPart::card:
    case CardPart::pinButton:
        break;
    }
}

void runContentAction(AppState &state, const DetectedContent &kind)
{
    // What the desktop does with the address is its business: failures are ignored.
    if (const auto *url = std::get_if<UrlContent>(&kind)) {
        QDesktopServices::openUrl(url->uri);
    } else if (const auto *email = std::get_if<EmailContent>(&kind)) {
        // Built from its parts rather than parsed from a string, so that a character such as "?"
        // in the address is encoded and does not begin a query.
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(email->address);
        QDesktopServices::openUrl(mail);
    } else if (const auto *phone = std::get_if<PhoneContent>(&kind)) {
        // The toast appears only when the clipboard took the text.
        if (state.clipboard().setText(phone->digits))
            state.showToast(QStringLiteral("Number copied"));
    }
}

void requestDeleteItem(QWidget *parent, AppState &state, const ClipboardItem &record)
{
    if (!record.pinned()) {
        deleteItem(state, record);
        return;
    }
    // The lambda copies the record, since the card that passed it may be gone by the time the user
    // confirms.
    confirmDialog(parent, QStringLiteral("This item is pinned, are you sure you want to delete it?"),
        QStringLiteral("Delete"), [&state, record] { deleteItem(state, record); });
}

void deleteItem(AppState &state, const ClipboardItem &record)
{
    state.historyStore().removeSingleItem(record.key()); // an image's file goes with it
    state.showToast(QStringLiteral("Deleted"));
}

void copyItem(AppState &state, const ClipboardItem &record, Qt::KeyboardModifiers modifiers)
{
    // Alt can only add trimming: with the setting on, a copy without trimming is not available
    // from here.
    const bool trim = modifiers.testFlag(Qt::AltModifier) || state.alwaysTrimCopiedText.read();
    copyItemToClipboard(state, record, trim);
}

namespace {

// The record is taken by value because the coroutine resumes after its caller has returned; a
// reference could then dangle.
QCoro::Task<> saveAsSnippet(AppState &state, ClipboardItem record)
{
    // Trimming a long text that has white space at an end copies the rest:
    // that is done on the thread pool.
    auto trim = [record] { return trimmedTextKey(record); };
    QCoro::Task<RecordKey> trimming = runForLength(record.textUtf8().size(), std::move(trim));
    const RecordKey trimmed = co_await trimming;
    const bool added = state.snippetStore().addSnippet(trimmed); // the run's state outlives the card
    state.showToast(added ? QStringLiteral("Saved to Snippets") : QStringLiteral("Already in Snippets"));
}

} // namespace

void saveItemAsSnippet(AppState &state, const ClipboardItem &record)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being held. Images are passed over silently.
    if (record.isText())
        saveAsSnippet(state, record);
}

void openItem(QWidget *parent, AppState &state, const ClipboardItem &record)
{
    // The text of an image record is the path of its file.
    if (record.isImage()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(record.text()));
        return;
    }
    showEditItemDialog(parent, state, record);
}

bool dragOutAllowed(AppState &state)
{
    // Both must hold; the flag is read at each call, so a change takes effect without rebuilding
    // the cards.
    return dragOutEnabled() && state.dragOutFlag.read();
}

std::unique_ptr<QMimeData> dragMimeDataFor(const ClipboardItem &record)
{
    const std::optional<DragPayload> payload = dragPayloadFor(record);
    if (!payload)
        return nullptr;
    auto mime = std::make_unique<QMimeData>();
    // The local data is a small JSON object such as {"key":"some text"}, with the text of the
    // record as its key.
    const QJsonObject local { { QStringLiteral("key"), record.text() } };
    mime->setData(QString::fromLatin1(kLocalDataMimeType), QJsonDocument(local).toJson(QJsonDocument::Compact));
    if (const auto *text = std::get_if<TextDragPayload>(&*payload)) {
        // The text is offered twice, as UTF-8 bytes under the type that names the charset and as
        // plain text through setText, for drop targets that ask for either.
        mime->setData(QStringLiteral("text/plain;charset=utf-8"), text->text.toUtf8());
        mime->setText(text->text);
    } else if (const auto *file = std::get_if<FileDragPayload>(&*payload)) {
        mime->setUrls({ QUrl::fromLocalFile(file->path) });
        // The part after the last slash: "/a/b/c.png" gives "c.png". It is a property of the
        // object, not one of the formats offered to the drop target.
        mime->setProperty("suggestedName", file->path.section(QLatin1Char('/'), -1));
    }
    return mime;
}

} // namespace tavelo
