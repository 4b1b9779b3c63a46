#include "history/copy_item_to_clipboard.h"

#include "core/system_clipboard.h"
#include "history/app_state.h"
#include "history/long_text_work.h"

namespace tavelo {

QCoro::Task<bool> copyItemToClipboard(AppState &app, ClipboardItem item, bool trim)
{
    bool written = false;
    if (item.isText()) {
        auto decode = [item, trim] { return trim ? normalizeCopiedText(item.text()) : item.text(); };
        QCoro::Task<QString> decoding = runForLength(item.textUtf8().size(), std::move(decode));
        const QString text = co_await decoding;
        // AppState outlives every copy: it is the run's.
        written = app.clipboard().setText(text);
    } else {
        // An image goes as its file, not as image data; it may be gone by now.
        written = app.clipboard().setFiles({ item.text() });
    }
    if (!written)
        co_return false;
    app.showToast(trim && item.isText() ? QStringLiteral("Copied (trimmed)") : QStringLiteral("Copied to clipboard"));
    co_return true;
}

} // namespace tavelo
