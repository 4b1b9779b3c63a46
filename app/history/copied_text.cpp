#include "history/copied_text.h"

namespace tavelo {

namespace {

// QChar::isSpace covers exactly Unicode's White_Space; the BOM is not part of
// it but is invisible and often left at the start of copied text.
bool isTrimmed(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

bool isTrimmed(char32_t c)
{
    return QChar::isSpace(c) || c == 0xFEFF;
}

} // namespace

QString trimWhiteSpace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.sliced(begin, end - begin);
}

namespace {

// The first code point of a UTF-8 sequence, and how many bytes it takes.
// White space lies in the Basic Multilingual Plane (at most three bytes);
// anything else is reported as a code point that is not white space.
char32_t codePointAt(QByteArrayView utf8, qsizetype at, qsizetype *length)
{
    const uchar lead = uchar(utf8[at]);
    const qsizetype bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    *length = qMin(bytes, utf8.size() - at);
    if (bytes == 1)
        return lead < 0x80 ? lead : 0xFFFD;
    if (bytes == 4 || *length < bytes)
        return 0xFFFD;
    char32_t c = lead & (bytes == 2 ? 0x1F : 0x0F);
    for (qsizetype i = 1; i < bytes; ++i) {
        const uchar next = uchar(utf8[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (next & 0x3F);
    }
    return c;
}

} // namespace

QByteArrayView trimWhiteSpaceUtf8(QByteArrayView utf8)
{
    qsizetype begin = 0;
    qsizetype length = 0;
    while (begin < utf8.size() && isTrimmed(codePointAt(utf8, begin, &length)))
        begin += length;
    qsizetype end = utf8.size();
    while (end > begin) {
        qsizetype lead = end - 1;
        while (lead > begin && (uchar(utf8[lead]) & 0xC0) == 0x80 && end - lead < 4)
            --lead;
        if (!isTrimmed(codePointAt(utf8, lead, &length)) || lead + length != end)
            break;
        end = lead;
    }
    return utf8.sliced(begin, end - begin);
}

RecordKey trimmedTextKey(const ClipboardItem &record)
{
    const QByteArray &utf8 = record.textUtf8();
    const QByteArrayView kept = trimWhiteSpaceUtf8(utf8);
    if (kept.size() == utf8.size())
        return record.key();
    return RecordKey(kept.toByteArray());
}

QString normalizeCopiedText(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return trimWhiteSpace(unified);
}

} // namespace tavelo
