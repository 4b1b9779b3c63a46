#include "capture/copy_item_to_clipboard.h"

#include "capture/app_state.h"
#include "core/system_clipboard.h"
#include "history/long_text_work.h"

#include <utility>

namespace tavelo {

QCoro::Task<bool> copyItemToClipboard(AppState &app, ClipboardItem item, bool trim)
{
    bool written = false;
    if (item.isText()) {
        // Both forms: the clipboard hands the UTF-8 to other programs as it is.
        auto decode = [item, trim] {
            if (!trim)
                return std::pair(item.text(), item.textUtf8());
            QString text = normalizeCopiedText(item.text());
            QByteArray utf8 = text.toUtf8();
            return std::pair(std::move(text), std::move(utf8));
        };
        QCoro::Task<std::pair<QString, QByteArray>> decoding = runForLength(item.textUtf8().size(), std::move(decode));
        const auto [text, utf8] = co_await decoding;
        // AppState outlives every copy: it is the run's.
        written = app.clipboard().setPreparedText(text, utf8);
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
