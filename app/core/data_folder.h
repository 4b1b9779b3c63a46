#pragma once

#include <QString>

namespace tavelo {

// Where the preference store and the captured images live:
// $TAVELO_DATA_DIR when set, else $XDG_DATA_HOME/tavelo. Made on first use.
QString dataFolder();

// The preference store's file inside the data folder.
QString preferenceStorePath();

} // namespace tavelo
