#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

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

} // namespace tavelo
