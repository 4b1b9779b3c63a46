#pragma once

#include <QObject>

#include <functional>

#include "models/clipboard_item.h"

namespace tavelo {

class AppState;

// The list the history views show (view filter, tag, sort and search
// applied), as the cards and layouts read and follow it.
const ClipboardItems &shownHistory(AppState &state);
void watchShownHistory(AppState &state, QObject *context, std::function<void(const ClipboardItems &)> changed);

} // namespace tavelo
