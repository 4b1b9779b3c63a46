/*
 * Reads and switches the host's launch-at-login setting through two channel methods. A switch
 * first reads the state and sends a change only when it is needed, and every problem comes back as
 * an Outcome with a text. The name and path given to setup() are only stored, not sent with these
 * calls.
 */
#include "services/launch_at_login.h"

#include <QVariantMap>

#include "core/method_channel.h"

namespace tavelo {

namespace {

const QString kIsEnabledMethod = QStringLiteral("launchAtStartupIsEnabled");
const QString kSetEnabledMethod = QStringLiteral("launchAtStartupSetEnabled");

QString describe(const ChannelResult &result)
{
    // A missing host implementation gets a fixed text; other errors read "code: message".
    if (result.missing())
        return QStringLiteral("launch at login is not available");
    return QStringLiteral("%1: %2").arg(result.error.code, result.error.message);
}

LaunchAtLogin::Outcome failed(QString why)
{
    return { false, std::move(why) };
}

LaunchAtLogin::Outcome unknownState()
{
    return failed(QStringLiteral("the current launch-at-login state is unknown"));
}

QVariantMap setEnabledArguments(bool enabled)
{
    return { { QStringLiteral("setEnabledValue"), enabled } };
}

} // namespace

void LaunchAtLogin::setup(const QString &appName, const QString &appPath)
{
    s_appName = appName;
    s_appPath = appPath;
}

QCoro::Task<std::optional<bool>> LaunchAtLogin::isEnabled()
{
    const ChannelResult result = co_await m_channels.invokeMethod(channels::kLaunchAtStartup, kIsEnabledMethod);
    // The type is checked before the conversion, because toBool() would also turn a number or a
    // string into an answer.
    if (!result.ok() || result.value.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return result.value.toBool();
}

QCoro::Task<LaunchAtLogin::Outcome> LaunchAtLogin::setEnabled(bool enabled)
{
    ChannelRegistry &registry = m_channels; // the helper itself may be gone after an await
    // The temporary helper lives until this whole expression ends, so it outlasts the await; the
    // registry itself must outlive the task.
    const std::optional<bool> now = co_await LaunchAtLogin(registry).isEnabled();
    // With an unknown state nothing is sent to the host.
    if (!now)
        co_return unknownState();
    if (*now == enabled)
        co_return Outcome { true, {} };
    const ChannelResult result
        = co_await registry.invokeMethod(channels::kLaunchAtStartup, kSetEnabledMethod, setEnabledArguments(enabled));
    // Success means that the host reported no error; the state is not read again.
    if (!result.ok())
        co_return failed(describe(result));
    co_return Outcome { true, {} };
}

} // namespace tavelo
