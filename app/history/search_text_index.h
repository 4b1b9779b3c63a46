#pragma once

#include <QAnyStringView>
#include <QByteArray>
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
// Most texts are ASCII alone: those are searched as they are (a record's
// UTF-8 text is then Latin-1 too), their capitals folded during the test, so
// they cost no copy (lower-casing an ASCII text changes only A to Z). Any
// other text keeps a lower-cased copy, which the next list reuses: lists are
// replaced whole but share their records' texts, so only texts not seen in
// the previous list are lower-cased again.
//
// Texts are recognised by their buffer: an index holds the list it was built
// from, so every buffer it knows stays alive and unchanged (shared strings are
// copied before they are written), and one buffer of one length always holds
// the same text.
class SearchTextIndex {
public:
    // A record's searchable text: a view of UTF-8 or UTF-16 the record holds.
    using SearchableText = QAnyStringView (*)(const ClipboardItem &);

    // What is searched for, lower-cased once per search.
    struct Needle {
        explicit Needle(const QString &typed);
        QString lowered;
        QByteArray ascii; // `lowered` as Latin-1 when it is ASCII alone
        bool isAscii = false;
        bool isEmpty() const { return lowered.isEmpty(); }
    };

    // One record's searchable text as the test needs it: ASCII text as
    // Latin-1 or UTF-16, its capitals folded during the test, or a
    // lower-cased UTF-16 copy, compared as it is.
    struct Key {
        enum class Form : quint8 { asciiLatin1, asciiUtf16, lowered };
        const void *data = nullptr;
        qsizetype size = 0; // in code units
        Form form = Form::asciiLatin1;

        static Key ascii(QLatin1StringView text) { return Key { text.data(), text.size(), Form::asciiLatin1 }; }
        static Key ascii(QStringView text) { return Key { text.data(), text.size(), Form::asciiUtf16 }; }
        static Key lowered(QStringView text) { return Key { text.data(), text.size(), Form::lowered }; }

        // Whether the lower-cased text (trimmed first when asked) contains
        // the needle.
        bool contains(const Needle &needle, bool trimmed = false) const;
    };

    explicit SearchTextIndex(SearchableText searchable)
        : m_searchable(searchable)
    {
    }

    // The keys of `items`, in list order.
    const QList<Key> &keys(const ClipboardItems &items);

private:
    struct Lowered {
        qsizetype bytes;
        QString lowered;
    };

    SearchableText m_searchable;
    ClipboardItems m_items; // the list indexed; keeps its texts' buffers alive
    bool m_built = false;
    QList<Key> m_keys;
    QHash<const void *, Lowered> m_loweredByBuffer; // the texts that are not ASCII alone
};

} // namespace tavelo
