#pragma once

#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace tavelo {

class HistoryStore;

// Image files in `folder` that no record names (left by a crash between the
// file and its record being written, or by older versions) get their record
// back: an image entry whose time is the file name, as a capture would make
// it. Only files named in the time form ("<time>.png") are taken. Run after
// the history has loaded. Deletions that an earlier run decided and did not
// finish are finished first, and a file that was part of a removal is never
// taken for an orphan. Gives the paths given a record, for recognition.
QCoro::Task<QStringList> restoreOrphanedImages(HistoryStore &store, QString folder);

} // namespace tavelo
