#pragma once

#include <QLatin1StringView>
#include <QStringView>

namespace tavelo {

// Whether `needle` occurs in `haystack`, comparing UTF-16 code units exactly
// (the same answer as QStringView::contains with Qt::CaseSensitive). Faster
// than that on short haystacks, where Qt's search spends most of its time:
// candidates are found eight code units at a time by the needle's first and
// last code unit together, and only those are compared in full.
bool containsSubstring(QStringView haystack, QStringView needle);

// Whether `needle` occurs in `haystack` with its capitals A to Z made small,
// for a haystack of ASCII code units only: the same answer as
// containsSubstring(haystack.toLower(), needle), without the lower-cased copy.
bool containsSubstringFoldingAscii(QStringView asciiHaystack, QStringView needle);
// The same for a haystack and a needle of ASCII bytes, sixteen at a time.
bool containsSubstringFoldingAscii(QLatin1StringView asciiHaystack, QLatin1StringView needle);

} // namespace tavelo
