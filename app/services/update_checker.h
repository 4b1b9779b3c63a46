#pragma once

#include <QString>
#include <QUrl>

#include <QCoroTask>

#include "services/update_check.h"

class QNetworkAccessManager;

namespace tavelo {

// Shows the outcome of an update check to the user (the window's dialogs).
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    virtual void showUpdateAvailable(const AppcastItem &latest, const QString &currentVersion) = 0;
    virtual void showUpToDate(const QString &currentVersion) = 0;
    virtual void showCheckFailed(const QString &reason) = 0;
};

// The update checks of the application: a quiet one shortly after launch and
// one the user asks for. The feed address is the deployment setting
// UPDATE_FEED_URL, taken once per run at the first check.
class UpdateChecker {
public:
    UpdateChecker() = delete;

    // The launch check: nothing at all unless `enabled`; shows only a newer version.
    static QCoro::Task<> launchCheck(bool enabled);
    // The check the user asked for: always shows its outcome.
    static QCoro::Task<> checkInteractive();

    // Where outcomes are shown (none: they are dropped). Not owned.
    static void setPresenter(UpdatePresenter *presenter) { s_presenter = presenter; }
    static UpdatePresenter *presenter() { return s_presenter; }
    static void setCheckOptions(UpdateCheckOptions options) { s_options = options; }
    static bool initialized() { return s_initialized; }
    static QUrl feedUrl() { return s_feedUrl; }

private:
    // Takes the feed address from the deployment settings once per run; false
    // when it is missing or not an http(s) address (the next check tries again).
    static bool ensureInit();
    static QCoro::Task<UpdateCheckResult> fetchAndEvaluate();
    static QNetworkAccessManager &sharedNetwork();

    static inline bool s_initialized = false;
    static inline QUrl s_feedUrl;
    static inline UpdatePresenter *s_presenter = nullptr;
    static inline UpdateCheckOptions s_options;
};

} // namespace tavelo
