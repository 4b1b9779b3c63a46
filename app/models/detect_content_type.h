#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <variant>

namespace tavelo {

// A web address: the parsed address and its host (never empty, always holds a dot).
struct UrlContent {
    QUrl uri;
    QString host;
    friend bool operator==(const UrlContent &, const UrlContent &) = default;
};

// One e-mail address; `address` is the text without surrounding white space.
struct EmailContent {
    QString address;
    friend bool operator==(const EmailContent &, const EmailContent &) = default;
};

// One phone number; `digits` is "+" when the text starts with one, then every
// decimal digit of the text in order.
struct PhoneContent {
    QString digits;
    friend bool operator==(const PhoneContent &, const PhoneContent &) = default;
};

// A colour written as hexadecimal digits or as rgb()/rgba(); `argb` holds
// alpha in bits 24-31, then red, green and blue.
struct ColorContent {
    quint32 argb = 0;
    friend bool operator==(const ColorContent &, const ColorContent &) = default;
};

// Several lines that look like program code.
struct CodeContent {
    friend bool operator==(const CodeContent &, const CodeContent &) = default;
};

// Anything else; also the answer whenever detection is switched off.
struct PlainTextContent {
    friend bool operator==(const PlainTextContent &, const PlainTextContent &) = default;
};

// What a text entry holds, as its card shows it: exactly one of the six kinds.
// A plain value (no heap for the field-less kinds), so cards can ask for it
// while they paint. Test with std::get_if / std::holds_alternative.
using DetectedContent
    = std::variant<PlainTextContent, UrlContent, EmailContent, PhoneContent, ColorContent, CodeContent>;

// Texts longer than this many UTF-16 code units are plain text.
inline constexpr qsizetype kMaxDetectedLength = 10000;

// Classifies the text of a text entry, as stored (untrimmed). Pure: no state,
// no settings; texts longer than kMaxDetectedLength are plain text, so the
// first kMaxDetectedLength + 1 code units of a text decide its kind.
DetectedContent detectContentType(const QString &text);

} // namespace tavelo
