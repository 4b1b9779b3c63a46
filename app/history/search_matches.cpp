/*
 * Finds where a query occurs in a text, ignoring case, by searching a lower-cased copy and mapping
 * each hit back to the original.
 */
#include "history/search_matches.h"

#include <vector>

namespace tavelo {

QList<TextRange> searchMatchRanges(QStringView text, const QString &query)
{
    QList<TextRange> ranges;
    const QString needle = query.toLower();
    if (needle.isEmpty() || text.isEmpty())
        return ranges;

    // The text lower-cased one code point at a time, with the stretch of
    // `text` each lower-cased code unit comes from.
    QString lowered;
    lowered.reserve(text.size());
    // Both are indexed like `lowered`: lower-casing can lengthen a text ("İ" becomes two units),
    // so an offset there may not fit `text`.
    std::vector<qsizetype> from, to;
    from.reserve(size_t(text.size()));
    to.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        // An unpaired surrogate counts as one unit.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const QStringView point = text.mid(i, units);
        const QString lower
            = point.at(0).unicode() < 0x80 ? QString(point.at(0).toLower()) : point.toString().toLower();
        lowered.append(lower);
        for (qsizetype k = 0; k < lower.size(); ++k) {
            from.push_back(i);
            to.push_back(i + units);
        }
        i += units;
    }

    for (qsizetype at = lowered.indexOf(needle); at >= 0; at = lowered.indexOf(needle, at + 1)) {
        const qsizetype start = from[size_t(at)];
        const qsizetype end = to[size_t(at + needle.size() - 1)];
        // The search advances by one, so hits can overlap; overlapping or touching ones merge:
        // "aa" in "aaa" hits at 0 and 1, giving one range of length 3.
        if (!ranges.isEmpty() && start <= ranges.last().end())
            ranges.last().length = qMax(ranges.last().end(), end) - ranges.last().start;
        else
            ranges.append(TextRange { start, end - start });
    }
    return ranges;
}

} // namespace tavelo
