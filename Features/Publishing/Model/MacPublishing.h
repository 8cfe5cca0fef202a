#pragma once

// The publishing client of one computer: the share links its service keeps for published
// canvases and plans.

#include "Link/LinkClient.h"
#include "Protocol/PublishingRecords.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class MacPublishing : public LinkClient {
    Q_OBJECT

public:
    using Links = std::vector<PublishedLink>;

    explicit MacPublishing(QObject *parent = nullptr);

    // The welcome's publish flag; not offered drops the links. Then refreshes.
    void setOffered(bool offered);

    const std::optional<Links> &links() const;
    void setLinks(std::optional<Links> links);

    // How many requests it has sent.
    qint64 requests() const { return idsTaken(); }
    size_t pendingCount() const { return m_pending.size(); }

    // Asks for the current list without waiting for it.
    void refresh();
    // Publishes a canvas folder, or again in place (token) or under a fresh address (newLink).
    // No expiry asks for no change of expiry. Each answers the computer's whole new list.
    QFuture<FeatureResult<Links>> publishCanvas(const QString &cwd, const std::optional<QString> &group,
                                                const std::optional<QString> &canvas, PublishScope scope,
                                                std::optional<PublishExpiry> expiry, bool newLink,
                                                const std::optional<QString> &token = std::nullopt);
    // The service names the link after the plan.
    QFuture<FeatureResult<Links>> publishPlan(const QString &sessionId, std::optional<PublishExpiry> expiry, bool newLink);
    // Takes a link down; answers the computer's remaining links.
    QFuture<FeatureResult<Links>> unpublish(const QString &token);

    std::optional<PublishedLink> link(const QString &folder) const;
    std::optional<PublishedLink> linkForPlanSession(const QString &sessionId) const;

    void received(const PublishedList &list);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // A plan's share link outlives its session.
    void sessionGone(const QString &sessionId) override;

signals:
    void linksChanged();

protected:
    // The links stay until the next welcome refreshes them.
    void dropConnectionState() override;

private:
    // The one list, under one key, while the service has sent one: the publishing menu shows it.
    HeldStore<QString, std::optional<Links>> m_links {sharedBudget(),
        {
            .name = QStringLiteral("published links"),
            // An address or folder cut short would name another one: each is kept whole.
            .cap = [](std::optional<Links> &) {},
            .shows = [](const QString &) { return true; },
            .gaveBack = [this](const QString &) { emit linksChanged(); },
        }};
    PendingRequests<Links> m_pending;
};

} // namespace quorvel
