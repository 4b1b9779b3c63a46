/*
 * Runs the update checks and hands their outcomes to the presenter. Both entry points await the
 * same fetch, which settles the feed address first and then passes it to checkForUpdates with the
 * running version and the options. The address stays in static state once a valid one was read, so
 * later checks reuse it.
 */
#include "services/update_checker.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include "core/environment.h"

namespace tavelo {

bool UpdateChecker::ensureInit()
{
    if (s_initialized)
        return true;
    const QUrl url(Environment::current().updateFeedUrl().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A valid URL can still lack a host: "https:/feed.xml" parses as a scheme and a path, and is
    // refused here.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    s_feedUrl = url;
    s_initialized = true;
    return true;
}

QNetworkAccessManager &UpdateChecker::sharedNetwork()
{
    // Lives as long as the application object; made on first use, on the UI thread.
    static QPointer<QNetworkAccessManager> network;
    // The QPointer turns null when the application object deletes its child, so a later call makes
    // a new manager instead of using a dangling one.
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QCoro::Task<UpdateCheckResult> UpdateChecker::fetchAndEvaluate()
{
    const QString current = Environment::current().version();
    if (!ensureInit())
        co_return UpdateCheckResult::failed(QStringLiteral("no update feed is configured"), current);
    co_return co_await checkForUpdates(sharedNetwork(), s_feedUrl, current, s_options);
}

QCoro::Task<> UpdateChecker::launchCheck(bool enabled)
{
    if (!enabled)
        co_return;
    const UpdateCheckResult result = co_await fetchAndEvaluate();
    if (result.kind == UpdateCheckResult::Kind::UpdateAvailable && s_presenter)
        s_presenter->showUpdateAvailable(result.latest, result.currentVersion);
}

QCoro::Task<> UpdateChecker::checkInteractive()
{
    const UpdateCheckResult result = co_await fetchAndEvaluate();
    // Tested after the await because the presenter may be replaced or cleared while the fetch is
    // running.
    if (!s_presenter)
        co_return;
    switch (result.kind) {
    case UpdateCheckResult::Kind::UpdateAvailable:
        s_presenter->showUpdateAvailable(result.latest, result.currentVersion);
        break;
    case UpdateCheckResult::Kind::UpToDate:
        s_presenter->showUpToDate(result.currentVersion);
        break;
    case UpdateCheckResult::Kind::Failed:
        s_presenter->showCheckFailed(result.error);
        break;
    }
}

} // namespace tavelo
