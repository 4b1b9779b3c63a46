#pragma once

#include <QLoggingCategory>

// One logging category per area, so a user can turn an area's messages on or
// off with QT_LOGGING_RULES (for example "tavelo.capture.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcStore) // "tavelo.store": the preference store and stored lists
Q_DECLARE_LOGGING_CATEGORY(lcCapture) // "tavelo.capture": clipboard capture
Q_DECLARE_LOGGING_CATEGORY(lcRecognition) // "tavelo.recognition": text recognition
Q_DECLARE_LOGGING_CATEGORY(lcHost) // "tavelo.host": the host program, instances, autostart
Q_DECLARE_LOGGING_CATEGORY(lcUi) // "tavelo.ui": the window, tray and hotkey
