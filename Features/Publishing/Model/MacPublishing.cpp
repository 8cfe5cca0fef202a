/*
 * Keeps one computer's list of share links and sends the requests that change it. Publishing and
 * unpublishing return a future tied to a request id, while refresh() sends its request without
 * one. Replies of both kinds come in through receive(), which replaces the whole list and then
 * finishes the request the reply names; a refusal comes through refused() and leaves the list as
 * it was. The lookups by folder and by plan session read the stored list and send nothing.
 */
#include "Features/Publishing/Model/MacPublishing.h"

#include "Protocol/Observation.h"

namespace quorvel {

namespace {
const QString kLinksKey = QStringLiteral("links");
} // namespace

MacPublishing::MacPublishing(QObject *parent) : LinkClient(QStringLiteral("pub_"), std::chrono::seconds(40), parent)
{
    failsOnLoss(m_pending);
    keepsIn(m_links);
}

void MacPublishing::setOffered(bool offered)
{
    // Written before refresh(), which checks isOffered() and sends nothing when publishing is not
    // offered.
    writeOffered(offered);
    if (!offered && links())
        setLinks(std::nullopt);
    refresh();
}

// Empty means that no list is held, which differs from a list without links. The static value lets
// this return a reference in that case too.
const std::optional<MacPublishing::Links> &MacPublishing::links() const
{
    static const std::optional<Links> unknown;
    const auto *kept = m_links.find(kLinksKey);
    return kept ? *kept : unknown;
}

void MacPublishing::setLinks(std::optional<Links> links)
{
    // An unchanged list ends here, so a refresh that brings nothing new emits no signal and the
    // views are not redrawn for it.
    if (this->links() == links)
        return;
    if (links)
        m_links.put(kLinksKey, std::move(links));
    else
        m_links.erase(kLinksKey);
    emit linksChanged();
}

void MacPublishing::refresh()
{
    if (!isOffered() || !isConnected())
        return;
    send(ClientFrame::PublishList {.id = nextId()});
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::unpublish(const QString &token)
{
    return ask(m_pending, [&token](const QString &id) { return ClientFrame(ClientFrame::PublishRemove {.id = id, .token = token}); });
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::publishCanvas(const QString &cwd, const std::optional<QString> &group,
                                                                          const std::optional<QString> &canvas, PublishScope scope,
                                                                          std::optional<PublishExpiry> expiry, bool newLink,
                                                                          const std::optional<QString> &token)
{
    // The lambda refers to this call's own arguments, so it must not be kept and run after the
    // call returns.
    return ask(m_pending, [&](const QString &id) {
        return ClientFrame(ClientFrame::PublishCanvas {.id = id, .cwd = cwd, .scope = scope, .expiry = expiry, .newLink = newLink,
                                                       .group = group, .canvas = canvas, .token = token});
    });
}

QFuture<FeatureResult<MacPublishing::Links>> MacPublishing::publishPlan(const QString &sessionId, std::optional<PublishExpiry> expiry,
                                                                        bool newLink)
{
    return ask(m_pending, [&](const QString &id) {
        return ClientFrame(ClientFrame::PublishPlan {.id = id, .sessionId = sessionId, .expiry = expiry, .newLink = newLink});
    });
}

namespace {
// Takes off one slash at most: "/a/b/" matches "/a/b", but "/a/b//" does not.
QString withoutOneTrailingSlash(QString path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

std::optional<PublishedLink> MacPublishing::link(const QString &folder) const
{
    const auto &all = links();
    if (!all)
        return std::nullopt;
    const QString wanted = withoutOneTrailingSlash(folder);
    for (const auto &l : *all)
        if (withoutOneTrailingSlash(l.folder) == wanted)
            return l;
    return std::nullopt;
}

// The first match wins. Empty both when no list is held and when the list has no link for this
// plan.
std::optional<PublishedLink> MacPublishing::linkForPlanSession(const QString &sessionId) const
{
    const auto &all = links();
    if (!all)
        return std::nullopt;
    for (const auto &l : *all)
        if (l.kind == QLatin1StringView("plan") && l.sessionId == sessionId)
            return l;
    return std::nullopt;
}

void MacPublishing::received(const PublishedList &list)
{
    // Stored before the request is finished, so whoever waits on the future finds the new list in
    // links() too. A list without an id still updates the store.
    setLinks(list.links);
    if (list.id)
        m_pending.finish(*list.id, list.links);
}

// Claims a refusal by the "publish." prefix of its ref. One without an id is still claimed, but
// ends no pending request.
bool MacPublishing::refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message)
{
    if (!ref || !ref->startsWith(QLatin1StringView("publish.")))
        return false;
    if (id)
        m_pending.finish(*id, Failure::refused(message));
    return true;
}

// ---- as its link's client -------------------------------------------------------------------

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

void MacPublishing::sessionGone(const QString &sessionId) {}

void MacPublishing::dropConnectionState() {}

} // namespace quorvel
