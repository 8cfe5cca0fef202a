#pragma once

// The publishing client of one computer: the share links its service keeps for published
// canvases and plans.

#include "Link/LinkClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/FeatureFailure.h"
#include "Protocol/PublishingRecords.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class MacPublishing : public QObject, public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered NOTIFY isOfferedChanged)

public:
    using Failure = FeatureFailure;
    using Links = std::vector<PublishedLink>;

    // Where the sample links point; real links come with their address from the service.
    static inline const QString demoShareBase = QStringLiteral("https://share.quorvel.example");

    explicit MacPublishing(QObject *parent = nullptr);

    // Set from the link's channel; the defaults stand for a client without a link.
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };
    std::function<QString()> mac = [] { return lostComputerName(); };

    bool isOffered() const { return m_offered; }
    // The welcome's publish flag; not offered drops the links. Then refreshes.
    void setOffered(bool offered);

    const std::optional<Links> &links() const { return m_links; }
    void setLinks(std::optional<Links> links);

    bool isDemo() const { return m_demo; }
    // A demo client answers from its own list and sends nothing.
    void setDemo(bool demo) { m_demo = demo; }
    qint64 requests() const { return m_requests; }
    size_t pendingCount() const { return m_pending.size(); }

    // Asks for the current list without waiting for it.
    void refresh();
    // Publishes a canvas folder, or again in place (token) or under a fresh address (newLink).
    // No expiry asks for no change of expiry. Each answers the computer's whole new list.
    QFuture<FeatureResult<Links>> publishCanvas(const QString &cwd, const std::optional<QString> &group,
                                                const std::optional<QString> &canvas, PublishScope scope,
                                                std::optional<PublishExpiry> expiry, bool newLink,
                                                const std::optional<QString> &token = std::nullopt);
    // The title is only used in demo mode.
    QFuture<FeatureResult<Links>> publishPlan(const QString &sessionId, const QString &title,
                                              std::optional<PublishExpiry> expiry, bool newLink);
    // Takes a link down; answers the computer's remaining links.
    QFuture<FeatureResult<Links>> unpublish(const QString &token);

    std::optional<PublishedLink> link(const QString &folder) const;
    std::optional<PublishedLink> linkForPlanSession(const QString &sessionId) const;

    void received(const PublishedList &list);
    // LinkClient: the link's frames, offers, refusals, gone sessions and lost connection.
    void attached(const LinkChannel &channel) override;
    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    void sessionGone(const QString &sessionId) override;
    void connectionLost() override;
    void failAll();

    // The two sample links of demo mode.
    static Links demoLinks(const QDateTime &now = QDateTime::currentDateTimeUtc());

    std::chrono::milliseconds answerTimeout() const { return m_timeout; }
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void isOfferedChanged();
    void linksChanged();

private:
    QFuture<FeatureResult<Links>> request(const std::function<ClientFrame(const QString &id)> &frame);
    QString nextId();
    QFuture<FeatureResult<Links>> demoPublish(const std::function<bool(const PublishedLink &)> &mine,
                                              const std::function<void(PublishedLink &)> &update,
                                              const std::function<PublishedLink()> &make, bool newLink);

    bool m_offered = false;
    std::optional<Links> m_links;
    PendingRequests<Links> m_pending;
    qint64 m_requests = 0;
    bool m_demo = false;
    std::chrono::milliseconds m_timeout {40000};
};

} // namespace quorvel
