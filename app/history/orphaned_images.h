#pragma once

#include <QString>
#include <QStringList>

namespace tavelo {

class HistoryStore;

// Image files in `folder` that no record names (left by a crash between the
// file and its record being written, or by older versions) get their record
// back: an image entry whose time is the file name, as a capture would make
// it. Only files named in the time form ("<time>.png") are taken. Run after
// the history has loaded; returns the paths given a record, for recognition.
QStringList restoreOrphanedImages(HistoryStore &store, const QString &folder);

} // namespace tavelo
