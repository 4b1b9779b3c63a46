#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// What the X11 reader and the Wayland connection share about a clip's
// formats, so both list and convert a clip alike.
namespace tavelo {

// A clip's format as capture sees it: the X11 names of a plain text
// (UTF8_STRING, STRING, TEXT, COMPOUND_TEXT) are "text/plain".
QString clipFormatOf(const QByteArray &offered);

// The image format to read from what is offered: "image/png" when offered,
// else the first image format Qt can read; empty when there is none.
QByteArray imageFormatToRead(const QList<QByteArray> &offered);

// The image read in `format` as PNG bytes: as read when it is PNG already,
// else decoded and written as PNG; empty when it cannot be decoded.
QByteArray imageAsPng(const QByteArray &data, const QByteArray &format);

// One format of a clip this program offers: its name and its bytes.
using ClipFormat = std::pair<QByteArray, QByteArray>;

// The formats a text is offered in, all with the same UTF-8 bytes.
QList<ClipFormat> textClipFormats(const QByteArray &utf8);

// The formats files are offered in, as Qt offers them: one URL a line, CR
// LF ended; the file managers' list after the word "copy".
QList<ClipFormat> fileClipFormats(const QStringList &paths);

} // namespace tavelo
