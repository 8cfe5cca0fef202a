#include "Features/Publishing/Model/MacPublishing.h"

#include "Protocol/Observation.h"

#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace quorvel {

MacPublishing::MacPublishing(QObject *parent) : QObject(parent) {}

void MacPublishing::setOffered(bool offered)
{
    setIfChanged(m_offered, offered, this, &MacPublishing::isOfferedChanged);
    if (!offered && m_links)
        setLinks(std::nullopt);
    refresh();
}

void MacPublishing::setLinks(std::optional<Links> links)
{
    setIfChanged(m_links, std::move(links), this, &MacPublishing::linksChanged);
}

QString MacPublishing::nextId()
{
    return QStringLiteral("pub_") + QString::number(++m_requests);
}

void MacPublishing::refresh()
{
    if (m_demo || !m_offered || !isConnected())
        return;
    send(ClientFrame::PublishList {.id = nextId()});
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::request(const std::function<ClientFrame(const QString &)> &frame)
{
    if (!isConnected())
        return finishedFeatureResult<Links>(Failure::notConnected(mac()));
    if (!m_offered)
        return finishedFeatureResult<Links>(Failure::needsUpdate(mac()));
    const QString id = nextId();
    auto future = m_pending.add(id);
    send(frame(id));
    QTimer::singleShot(m_timeout, this, [this, id] { m_pending.finish(id, Failure::noAnswer(mac())); });
    return future;
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::unpublish(const QString &token)
{
    if (m_demo) {
        Links kept;
        for (const auto &l : m_links.value_or(Links {}))
            if (l.token != token)
                kept.push_back(l);
        if (m_links)
            setLinks(kept);
        return finishedFeatureResult<Links>(kept);
    }
    return request([&token](const QString &id) { return ClientFrame(ClientFrame::PublishRemove {.id = id, .token = token}); });
}

namespace {

std::optional<QDateTime> expiresFor(PublishExpiry expiry, const QDateTime &now)
{
    switch (expiry) {
    case PublishExpiry::never:
        return std::nullopt;
    case PublishExpiry::sevenDays:
        return now.addSecs(604800);
    case PublishExpiry::thirtyDays:
        return now.addSecs(2592000);
    }
    return std::nullopt;
}

// An expiry chosen again sets the date anew from now; none chosen leaves both as they are.
void applyExpiry(PublishedLink &l, std::optional<PublishExpiry> expiry, const QDateTime &now)
{
    if (!expiry)
        return;
    l.expiry = *expiry;
    l.expires = expiresFor(*expiry, now);
}

QString freshToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).left(16);
}

// A new live demo link of the kind, under the share service's "/c/" or "/p/".
PublishedLink freshLink(const QString &kind, std::optional<PublishExpiry> expiry, const QDateTime &now)
{
    PublishedLink l;
    l.token = freshToken();
    l.kind = kind;
    l.url = QUrl(MacPublishing::demoShareBase + (kind == QLatin1StringView("plan") ? QStringLiteral("/p/") : QStringLiteral("/c/")) + l.token);
    l.expiry = expiry.value_or(PublishExpiry::never);
    l.expires = expiresFor(l.expiry, now);
    l.created = l.updated = now;
    l.state = PublishState::live;
    return l;
}

} // namespace

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::demoPublish(const std::function<bool(const PublishedLink &)> &mine,
                                                                        const std::function<void(PublishedLink &)> &update,
                                                                        const std::function<PublishedLink()> &make, bool newLink)
{
    Links links = m_links.value_or(Links {});
    auto found = std::find_if(links.begin(), links.end(), mine);
    if (found != links.end() && !newLink) {
        update(*found);
    } else {
        std::erase_if(links, mine);
        links.insert(links.begin(), make());
    }
    setLinks(links);
    return finishedFeatureResult<Links>(links);
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::publishCanvas(const QString &cwd, const std::optional<QString> &group,
                                                                          const std::optional<QString> &canvas, PublishScope scope,
                                                                          std::optional<PublishExpiry> expiry, bool newLink,
                                                                          const std::optional<QString> &token)
{
    if (m_demo) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QString project = cwd;
        if (project.endsWith(QLatin1Char('/')))
            project.chop(1);
        const QString folder = project + QStringLiteral("/.quorvel/canvas");
        return demoPublish(
            [folder](const PublishedLink &l) { return l.folder == folder; },
            [&](PublishedLink &l) {
                l.scope = scope;
                applyExpiry(l, expiry, now);
                l.updated = now;
            },
            [&] {
                PublishedLink l = freshLink(QStringLiteral("canvas"), expiry, now);
                l.cwd = cwd;
                l.folder = folder;
                l.title = project.section(QLatin1Char('/'), -1);
                l.scope = scope;
                l.boards = 4;
                return l;
            },
            newLink);
    }
    return request([&](const QString &id) {
        return ClientFrame(ClientFrame::PublishCanvas {.id = id, .cwd = cwd, .scope = scope, .expiry = expiry, .newLink = newLink,
                                                       .group = group, .canvas = canvas, .token = token});
    });
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::publishPlan(const QString &sessionId, const QString &title,
                                                                        std::optional<PublishExpiry> expiry, bool newLink)
{
    if (m_demo) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        return demoPublish(
            [sessionId](const PublishedLink &l) { return l.kind == QLatin1StringView("plan") && l.sessionId == sessionId; },
            [&](PublishedLink &l) {
                applyExpiry(l, expiry, now);
                l.updated = now;
            },
            [&] {
                PublishedLink l = freshLink(QStringLiteral("plan"), expiry, now);
                l.cwd = QStringLiteral("/Users/demo/projects/quorvel");
                l.folder = QStringLiteral("/Users/demo/.quorvel/plans");
                l.sessionId = sessionId;
                l.file = QStringLiteral("publish-links.md");
                l.title = title;
                l.scope = PublishScope::newest;
                return l;
            },
            newLink);
    }
    return request([&](const QString &id) {
        return ClientFrame(ClientFrame::PublishPlan {.id = id, .sessionId = sessionId, .expiry = expiry, .newLink = newLink});
    });
}

namespace {
QString withoutOneTrailingSlash(QString path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

std::optional<PublishedLink> MacPublishing::link(const QString &folder) const
{
    if (!m_links)
        return std::nullopt;
    const QString wanted = withoutOneTrailingSlash(folder);
    for (const auto &l : *m_links)
        if (withoutOneTrailingSlash(l.folder) == wanted)
            return l;
    return std::nullopt;
}

std::optional<PublishedLink> MacPublishing::linkForPlanSession(const QString &sessionId) const
{
    if (!m_links)
        return std::nullopt;
    for (const auto &l : *m_links)
        if (l.kind == QLatin1StringView("plan") && l.sessionId == sessionId)
            return l;
    return std::nullopt;
}

void MacPublishing::received(const PublishedList &list)
{
    setLinks(list.links);
    if (list.id)
        m_pending.finish(*list.id, list.links);
}

bool MacPublishing::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref || !ref->startsWith(QLatin1StringView("publish.")))
        return false;
    if (id)
        m_pending.finish(*id, Failure::refused(message));
    return true;
}

void MacPublishing::failAll()
{
    m_pending.failAll(Failure::notConnected(mac()));
}

MacPublishing::Links MacPublishing::demoLinks(const QDateTime &now)
{
    const auto sample = [](QString token, QString project) {
        PublishedLink l;
        l.token = token;
        l.kind = QStringLiteral("canvas");
        l.cwd = project;
        l.folder = project + QStringLiteral("/.quorvel/canvas");
        l.title = project.section(QLatin1Char('/'), -1);
        l.url = QUrl(demoShareBase + QStringLiteral("/c/") + token);
        return l;
    };
    PublishedLink site = sample(QStringLiteral("k7Qm2xVb9TfR4sLd"), QStringLiteral("/Users/demo/projects/quorvel-website"));
    site.scope = PublishScope::newest;
    site.expiry = PublishExpiry::never;
    site.boards = 3;
    site.created = now.addSecs(-86400);
    site.updated = now.addSecs(-120);
    site.state = PublishState::live;

    PublishedLink app = sample(QStringLiteral("p3Wn8cHy5JzA1eGu"), QStringLiteral("/Users/demo/projects/quorvel"));
    app.scope = PublishScope::all;
    app.expiry = PublishExpiry::sevenDays;
    app.expires = now.addSecs(5 * 86400);
    app.boards = 12;
    app.created = now.addSecs(-2 * 86400);
    app.updated = now.addSecs(-3600);
    app.state = PublishState::failed;
    app.error = QStringLiteral("The share host did not answer. Trying again in a minute.");
    return {site, app};
}

// ---- as its link's client -------------------------------------------------------------------

void MacPublishing::attached(const LinkChannel &channel)
{
    send = channel.send;
    isConnected = channel.isConnected;
    mac = channel.computerName;
}

bool MacPublishing::receive(const DaemonFrame &frame)
{
    if (const auto *f = frame.as<DaemonFrame::Published>()) {
        received(f->list);
        return true;
    }
    return false;
}

void MacPublishing::offered(const DaemonInfo &info)
{
    setOffered(DaemonInfo::offers(info.publish));
}

void MacPublishing::sessionGone(const QString &sessionId)
{
    // A plan's share link outlives its session.
}

void MacPublishing::connectionLost()
{
    failAll();
}

} // namespace quorvel
