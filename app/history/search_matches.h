#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace tavelo {

// A stretch of a text, in UTF-16 code units.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool operator==(const TextRange &) const = default;
};

// Where `query` occurs in `text`, ignoring case as the history's search does
// (both lower-cased, plain Unicode mapping, no locale): every occurrence,
// those that overlap or touch joined into one stretch, in text order. The
// stretches are positions in `text` itself, also where lower-casing changes
// a character's length. Nothing for an empty query.
QList<TextRange> searchMatchRanges(QStringView text, const QString &query);

} // namespace tavelo
