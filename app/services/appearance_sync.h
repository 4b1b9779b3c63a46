#pragma once

#include <QCoroTask>

namespace tavelo {

class ChannelRegistry;

// Asks the host to give its window the dark or the light appearance
// ("setBrightness" on the appearance channel). Every failure, a missing host
// implementation included, is ignored: the window keeps its appearance.
QCoro::Task<> syncNativeAppearance(ChannelRegistry &channels, bool dark);

} // namespace tavelo
