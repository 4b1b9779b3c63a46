/*
 * Decides what a dragged card carries, with the file check passed in so that a caller can replace
 * it, and holds the process-wide switch for dragging out.
 */
#include "history/drag_payload.h"

#include <QFileInfo>

namespace tavelo {

namespace {
bool s_dragOutEnabled = true;
} // namespace

bool dragOutEnabled()
{
    return s_dragOutEnabled;
}

void setDragOutEnabled(bool enabled)
{
    s_dragOutEnabled = enabled;
}

bool defaultFileExists(const QString &path)
{
    // A directory at the path does not count as a file.
    return QFileInfo(path).isFile();
}

std::optional<DragPayload> dragPayloadFor(const ClipboardItem &item, const FileExists &exists)
{
    if (item.isText())
        return TextDragPayload { item.text() };
    if (exists(item.text()))
        return FileDragPayload { item.text() };
    return std::nullopt;
}

} // namespace tavelo
