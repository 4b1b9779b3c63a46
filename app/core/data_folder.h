#pragma once

#include <QString>

namespace tavelo {

// Where the preference store and the captured images live:
// $TAVELO_DATA_DIR when set, else $XDG_DATA_HOME/tavelo. Made on first use,
// with mode 0700, as are missing folders above it: the history is its
// user's alone.
QString dataFolder();

// The preference store's file inside the data folder.
QString preferenceStorePath();

// Makes `path` and the missing folders above it with mode 0700; true when
// the folder is there afterwards.
bool makePrivateFolder(const QString &path);

// Takes group and other access away from a file of this user (mode 0644
// becomes 0600); links and other users' files are left alone. False when the
// file could not be changed.
bool makeOwnerOnly(const QString &path);

// Brings what earlier versions made in the data folder to the same privacy
// as new files, at start: the store and its journals, set-aside stores, the
// instance lock and the captured images become 0600; the folder becomes 0700
// when it is the default one. A folder chosen with $TAVELO_DATA_DIR keeps the
// mode its user gave it (it is made 0700 only when this program makes it).
void keepDataFolderPrivate();

} // namespace tavelo
