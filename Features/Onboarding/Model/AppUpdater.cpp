/*
 * Looks for a newer release by fetching a small JSON feed with a version and a page, and publishes
 * the result as the owner's state. The Controller does the work: one check soon after
 * construction, then one per timer period. A newer version sets the state to available, one that
 * is not newer clears it, and a failed check leaves it untouched.
 */
#include "Features/Onboarding/Model/AppUpdater.h"

#include "Features/Onboarding/Model/CLIUpdate.h"
#include "Protocol/Observation.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace quorvel {

QString AppUpdater::builtFeed() { return QStringLiteral(QUORVEL_UPDATE_FEED); }

bool AppUpdater::isUsableFeed(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1"));
}

// Stricter than the feed rule: http is refused even for 127.0.0.1.
bool AppUpdater::isOpenablePage(const QUrl &url) { return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty(); }

AppUpdater::AppUpdater(bool start, QUrl feed, QNetworkAccessManager *session, QObject *parent) : QObject(parent)
{
    // If any condition fails there is no controller, hence no timer and no request.
    if (start && session && isUsableFeed(feed))
        m_controller = new Controller(this, std::move(feed), session);
}

void AppUpdater::setState(const State &value) { setIfChanged(m_state, value, this, &AppUpdater::stateChanged); }

AppUpdater::Controller::Controller(AppUpdater *owner, QUrl feed, QNetworkAccessManager *session)
    : QObject(owner), m_owner(owner), m_feed(std::move(feed)), m_session(session)
{
    m_timer.setInterval(int(period.count()));
    connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
    m_timer.start();
    // Queued so the first check runs from the event loop, after the constructors have returned and
    // callers could connect to the state's signal.
    QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection);
}

QCoro::Task<AppUpdater::Outcome> AppUpdater::Controller::check()
{
    // The controller can be destroyed while the reply is awaited, so after the co_await members
    // are reached only through this pointer.
    QPointer<Controller> self(this);
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(15000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(m_session->get(request));
    co_await qCoro(reply.get()).waitForFinished();
    if (!self || !self->m_owner)
        co_return Outcome::failed;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QJsonObject feed = QJsonDocument::fromJson(reply->readAll()).object();
    const QJsonValue version = feed.value(QLatin1String("version")), page = feed.value(QLatin1String("page"));
    // A body that is not a JSON object parses to an empty one and fails here too. An update found
    // earlier stays offered when a later check fails.
    if (reply->error() != QNetworkReply::NoError || status != 200 || !version.isString() || !page.isString())
        co_return Outcome::failed;
    const QString running = QCoreApplication::applicationVersion().isEmpty() ? AppUpdater::currentVersion : QCoreApplication::applicationVersion();
    if (!compareVersions(version.toString(), running)) {
        // Withdraws an earlier offer if the feed no longer names a newer version.
        self->m_owner->setState({});
        co_return Outcome::current;
    }
    self->m_owner->setState({State::Kind::available, version.toString(), QUrl(page.toString())});
    co_return Outcome::newer;
}

} // namespace quorvel
