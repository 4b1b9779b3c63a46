#pragma once

#include <QSet>
#include <QStringList>

#include <ostream>

#include "models/record_key.h"

namespace tavelo {
// gtest shows a key as the start of its text.
inline void PrintTo(const RecordKey &key, std::ostream *os)
{
    *os << "key(" << key.utf8().left(60).toStdString() << (key.size() > 60 ? "..." : "") << ")";
}
} // namespace tavelo

// Keys of records by their texts, for tests of the selection.
namespace tavelo::testing {

inline RecordKey key(const QString &text)
{
    return RecordKey(text);
}

inline QSet<RecordKey> keys(const QStringList &texts)
{
    QSet<RecordKey> out;
    for (const QString &text : texts)
        out.insert(RecordKey(text));
    return out;
}

} // namespace tavelo::testing
