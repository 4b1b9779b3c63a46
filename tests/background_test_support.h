#pragma once

#include <QCoreApplication>
#include <QVariantMap>
#include <QWidget>

#include <optional>

#include "core/method_channel.h"
#include "one_run.h"
#include "ui/common/window_manager.h"

namespace tavelo::testing {

// The host's side of "launch_at_startup", in memory. With `refuse` set the
// host answers every change but the state does not move (as when the
// desktop refuses the autostart entry).
struct FakeLaunchAtStartup {
    bool enabled = false;
    bool refuse = false;
    int setCalls = 0;

    void install(ChannelRegistry &channels)
    {
        channels.setHandler(
            channels::kLaunchAtStartup, [this](const QString &method, const QVariant &arguments, ChannelReply reply) {
                if (method == QLatin1String("launchAtStartupIsEnabled")) {
                    reply.success(enabled);
                } else if (method == QLatin1String("launchAtStartupSetEnabled")) {
                    ++setCalls;
                    if (!refuse)
                        enabled = arguments.toMap().value(QStringLiteral("setEnabledValue")).toBool();
                    reply.success();
                } else {
                    reply.notImplemented();
                }
            });
    }
};

// One run with a main window and its manager.
struct BackgroundFixtureState : OneRun {
    QWidget window;
    WindowManager windowManager { &window };
    int destroyed = 0;

    BackgroundFixtureState()
    {
        window.resize(800, 650);
        windowManager.setDestroyHandler([this] { ++destroyed; });
    }
    ~BackgroundFixtureState()
    {
        // The screens go before the window manager they use (the members
        // would go the other way round), and so do those already taken out
        // and waiting for deleteLater().
        qDeleteAll(window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace tavelo::testing
