#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "models/clipboard_item.h"

namespace tavelo {

// The lower-cased searchable text of every record of a list, kept from one
// list to the next: lists are replaced whole but share their records' texts,
// so only texts not seen in the previous list are lower-cased again. A search
// keystroke then costs one substring test per record.
//
// Texts are recognised by their buffer: an index holds the list it was built
// from, so every buffer it knows stays alive and unchanged (shared strings are
// copied before they are written), and one buffer of one length always holds
// the same text.
class SearchTextIndex {
public:
    using SearchableText = const QString &(*)(const ClipboardItem &);

    explicit SearchTextIndex(SearchableText searchable)
        : m_searchable(searchable)
    {
    }

    // The lower-cased searchable texts of `items`, in list order.
    const QList<QString> &lowered(const ClipboardItems &items);

private:
    struct Entry {
        qsizetype size;
        QString lowered;
    };

    SearchableText m_searchable;
    ClipboardItems m_items; // the list indexed; keeps its texts' buffers alive
    bool m_built = false;
    QList<QString> m_lowered;
    QHash<const QChar *, Entry> m_byBuffer;
};

} // namespace tavelo
