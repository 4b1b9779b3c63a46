#pragma once

#include <QString>

namespace tavelo {

// Removes white space at both ends: the Unicode White_Space characters and
// the byte-order mark U+FEFF. White space inside the text is kept.
QString trimWhiteSpace(const QString &text);

// The text as a trimmed copy puts it on the clipboard: CR LF and lone CR
// become LF, then white space at both ends goes.
QString normalizeCopiedText(const QString &text);

} // namespace tavelo
