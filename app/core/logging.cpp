/*
 * Defines the declared logging categories once, as a second definition would not link.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(lcStore, "tavelo.store")
Q_LOGGING_CATEGORY(lcCapture, "tavelo.capture")
Q_LOGGING_CATEGORY(lcRecognition, "tavelo.recognition")
Q_LOGGING_CATEGORY(lcHost, "tavelo.host")
Q_LOGGING_CATEGORY(lcUi, "tavelo.ui")
