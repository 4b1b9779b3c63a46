#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "models/clipboard_item.h"

namespace tavelo {

// The searchable text of every record of a list, ready for a test that
// ignores case (the text lower-cased, then searched as a substring), kept
// from one list to the next. A keystroke then costs one substring test per
// record.
//
// Most texts are ASCII alone: those are searched as they are, their capitals
// folded during the test, so they cost no copy (lower-casing an ASCII text
// changes only A to Z). Any other text keeps a lower-cased copy, which the
// next list reuses: lists are replaced whole but share their records' texts,
// so only texts not seen in the previous list are lower-cased again.
//
// Texts are recognised by their buffer: an index holds the list it was built
// from, so every buffer it knows stays alive and unchanged (shared strings are
// copied before they are written), and one buffer of one length always holds
// the same text.
class SearchTextIndex {
public:
    using SearchableText = const QString &(*)(const ClipboardItem &);

    // One record's searchable text as the test needs it.
    struct Key {
        QString text; // the text itself when foldAscii, else its lower-cased copy
        bool foldAscii = false;

        // Whether the lower-cased text (trimmed first when asked) contains
        // `loweredNeedle`.
        bool contains(QStringView loweredNeedle, bool trimmed = false) const;
    };

    explicit SearchTextIndex(SearchableText searchable)
        : m_searchable(searchable)
    {
    }

    // The keys of `items`, in list order.
    const QList<Key> &keys(const ClipboardItems &items);

private:
    struct Lowered {
        qsizetype size;
        QString lowered;
    };

    SearchableText m_searchable;
    ClipboardItems m_items; // the list indexed; keeps its texts' buffers alive
    bool m_built = false;
    QList<Key> m_keys;
    QHash<const QChar *, Lowered> m_loweredByBuffer; // the texts that are not ASCII alone
};

} // namespace tavelo
