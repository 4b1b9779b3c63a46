/*
 * Passes the wanted brightness to the host as one method call with a single boolean, and drops the
 * answer.
 */
#include "services/appearance_sync.h"

#include <QVariantMap>

#include "core/method_channel.h"

namespace tavelo {

QCoro::Task<> syncNativeAppearance(ChannelRegistry &channels, bool dark)
{
    const QVariantMap arguments { { QStringLiteral("dark"), dark } };
    co_await channels.invokeMethod(channels::kAppearance, QStringLiteral("setBrightness"), arguments);
}

} // namespace tavelo
