/*
 * Checks an update feed and passes the outcome to a presenter, when one is set. Both entry points
 * share one check, which first needs a usable feed address and then awaits the request. The launch
 * check reports only an available update, while the interactive one also reports being up to date
 * or failing.
 */
#include "sparkle_updater.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

#include "support/environment.h"

namespace tavelo {

bool SparkleUpdater::_ensureInit()
{
    if (_initialized)
        return true;
    // A refused address leaves _initialized false, so the next check reads the setting again; an
    // accepted one is kept.
    const QUrl url(Environment::current().updateFeedUrl().trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    _feedUrl = url;
    _initialized = true;
    return true;
}

QNetworkAccessManager &SparkleUpdater::_network()
{
    // Lives as long as the application object; made on first use, on the UI thread.
    static QPointer<QNetworkAccessManager> network;
    // The QPointer turns null when the application object deletes its child, so a dangling manager
    // is not returned.
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return *network;
}

QCoro::Task<UpdateCheckResult> SparkleUpdater::_check()
{
    const QString current = Environment::current().version();
    if (!_ensureInit())
        co_return UpdateCheckResult::failed(QStringLiteral("no update feed is configured"), current);
    co_return co_await checkForUpdates(_network(), _feedUrl, current, _options);
}

QCoro::Task<> SparkleUpdater::launchCheck(bool enabled)
{
    if (!enabled)
        co_return;
    const UpdateCheckResult result = co_await _check();
    if (result.kind == UpdateCheckResult::Kind::UpdateAvailable && _presenter)
        _presenter->showUpdateAvailable(result.latest, result.currentVersion);
}

QCoro::Task<> SparkleUpdater::checkInteractive()
{
    const UpdateCheckResult result = co_await _check();
    // Tested after the wait, since the presenter may have changed during it.
    if (!_presenter)
        co_return;
    switch (result.kind) {
    case UpdateCheckResult::Kind::UpdateAvailable:
        _presenter->showUpdateAvailable(result.latest, result.currentVersion);
        break;
    case UpdateCheckResult::Kind::UpToDate:
        _presenter->showUpToDate(result.currentVersion);
        break;
    case UpdateCheckResult::Kind::Failed:
        _presenter->showCheckFailed(result.error);
        break;
    }
}

} // namespace tavelo
