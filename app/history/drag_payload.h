#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <variant>

#include "models/clipboard_item.h"

namespace tavelo {

// What a card carries when it is dragged out of the window.
struct TextDragPayload {
    QString text;
    bool operator==(const TextDragPayload &) const = default;
};
struct FileDragPayload {
    QString path; // absolute
    bool operator==(const FileDragPayload &) const = default;
};
using DragPayload = std::variant<TextDragPayload, FileDragPayload>;

// Whether cards may be dragged out at all in this run (cards also need
// dragOutFlag). On unless the host turns it off at start: scripted runs that
// drive a real mouse must not start real drags, which would wait for a mouse
// release that never comes.
bool dragOutEnabled();
void setDragOutEnabled(bool enabled);

using FileExists = std::function<bool(const QString &path)>;

// Whether a file exists at the path, asked of the file system now.
bool defaultFileExists(const QString &path);

// A text entry drags its text; an image entry its file, if the file is still
// there (asked each time); otherwise nothing can be dragged.
std::optional<DragPayload> dragPayloadFor(const ClipboardItem &item, const FileExists &exists = defaultFileExists);

} // namespace tavelo
