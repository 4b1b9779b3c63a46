/*
 * Picks clipboard history entries for the command line and lays them out as text. listEntries and
 * searchEntries keep each match's position in the full history. plainEntryLine formats one match,
 * given the index width that indexWidthOf finds over the same list. Cutting counts terminal
 * columns, not characters, so wide text does not overrun the line.
 */
#include "instance/command_output.h"

#include <QStringView>

#include <cwchar>

#include "core/substring_search.h"
#include "history/history_query.h"

namespace tavelo {

namespace {

// The result points into `text`, which must outlive it; dropping the carriage return makes CRLF
// text end like LF text.
QStringView firstLine(const QString &text)
{
    QStringView line(text);
    const qsizetype end = line.indexOf(QLatin1Char('\n'));
    if (end >= 0)
        line = line.left(end);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Columns a code point takes on a terminal (wide East Asian forms take two).
int columnsOf(char32_t codePoint)
{
    // wcwidth gives -1 for a character it cannot print; that counts as one column.
    const int width = ::wcwidth(static_cast<wchar_t>(codePoint));
    return width < 0 ? 1 : width;
}

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

// The text in at most `columns` terminal columns, "…" at the end when cut.
QString fitted(QStringView text, int columns)
{
    QList<uint> codePoints = text.toUcs4();
    int total = 0;
    for (uint &c : codePoints) {
        if (isControl(c))
            c = U'?';
        total += columnsOf(c);
    }
    // With 10 columns, 12 columns of text leave room for 9 plus the ellipsis; a wide character
    // that would reach column 10 is left out whole.
    const int room = total <= columns ? columns : columns - 1; // keep one for the ellipsis
    QString out;
    int used = 0;
    for (uint c : codePoints) {
        const int width = columnsOf(c);
        if (used + width > room)
            break;
        const char32_t point = c;
        out += QString::fromUcs4(&point, 1);
        used += width;
    }
    if (total > columns)
        out += QChar(0x2026);
    return out;
}

} // namespace

ListedEntries listEntries(const ClipboardItems &history, SortBy view, qsizetype limit)
{
    ListedEntries out;
    // `limit` counts kept entries, not scanned ones, and 0 gives none.
    for (qsizetype i = 0; i < history.size() && (limit < 0 || out.size() < limit); ++i)
        if (keptByView(history.at(i), view))
            out.append({ i, history.at(i) });
    return out;
}

ListedEntries searchEntries(const ClipboardItems &history, const QString &query)
{
    ListedEntries out;
    const SearchTextIndex::Needle needle(query);
    SearchTextIndex index(historySearchText);
    const QList<SearchTextIndex::Key> &keys = index.keys(history);
    for (qsizetype i = 0; i < history.size(); ++i)
        if (keys.at(i).contains(needle))
            out.append({ i, history.at(i) });
    return out;
}

int indexWidthOf(const ListedEntries &entries)
{
    qsizetype widest = 0;
    for (const ListedEntry &entry : entries)
        widest = qMax(widest, entry.index);
    return int(QString::number(widest).size());
}

QString plainEntryLine(const ListedEntry &entry, int indexWidth, int columns)
{
    // With indexWidth 3 the head is 3 + 2 + 5 + 2 = 12 characters.
    const QString head = QStringLiteral("%1  %2  ")
                             .arg(entry.index, indexWidth)
                             .arg(entry.item.isImage() ? QStringLiteral("image") : QStringLiteral("text"), -5);
    const QString text = entry.item.text();
    const QStringView line = firstLine(text);
    if (columns <= 0)
        return head + line.toString();
    if (head.size() >= columns)
        return fitted(head, columns);
    return head + fitted(line, columns - int(head.size()));
}

} // namespace tavelo
