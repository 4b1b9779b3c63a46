#pragma once

#include <QByteArrayView>
#include <QString>

#include "models/clipboard_item.h"

namespace tavelo {

// Removes white space at both ends: the Unicode White_Space characters and
// the byte-order mark U+FEFF. White space inside the text is kept.
QString trimWhiteSpace(const QString &text);
// The same on a text's UTF-8 bytes: the part trimWhiteSpace keeps, found
// from the ends only (its cost is that of the white space it removes).
QByteArrayView trimWhiteSpaceUtf8(QByteArrayView utf8);
// The key of a record's text trimmed as trimWhiteSpace trims it: the
// record's own key when there is nothing to trim, else a new one (a copy
// of the rest, hashed).
RecordKey trimmedTextKey(const ClipboardItem &record);

// The text as a trimmed copy puts it on the clipboard: CR LF and lone CR
// become LF, then white space at both ends goes.
QString normalizeCopiedText(const QString &text);

} // namespace tavelo
