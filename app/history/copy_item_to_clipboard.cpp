#include "history/copy_item_to_clipboard.h"

#include "core/system_clipboard.h"
#include "history/app_state.h"

namespace tavelo {

bool copyItemToClipboard(AppState &app, const ClipboardItem &item, bool trim)
{
    const bool isText = item.isText();
    // An image goes as its file, not as image data; it may be gone by now.
    const bool written = isText ? app.clipboard().setText(trim ? normalizeCopiedText(item.text()) : item.text())
                                : app.clipboard().setFiles({ item.text() });
    if (!written)
        return false;
    app.showToast(trim && isText ? QStringLiteral("Copied (trimmed)") : QStringLiteral("Copied to clipboard"));
    return true;
}

} // namespace tavelo
