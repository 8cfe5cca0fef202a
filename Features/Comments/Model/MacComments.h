#pragma once

// The comments client of one computer: the reviewers' comment threads on the links its
// service published, and the owner's display name that replies carry.

#include "Link/LinkClient.h"
#include "Protocol/CommentRecords.h"

#include <QFuture>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class MacComments : public LinkClient {
    Q_OBJECT

public:
    using Threads = std::vector<CommentThread>;
    // Threads by link token.
    using ThreadMap = std::map<QString, Threads>;

    explicit MacComments(QObject *parent = nullptr);

    // Every welcome: off empties the threads and the owner name; on lists the followed links
    // and asks for the owner name again.
    void setOffered(bool offered);

    const ThreadMap &threads() const { return m_threads.all(); }
    const std::map<QString, QString> &errors() const { return m_errors; }
    const std::optional<QString> &ownerName() const { return m_ownerName; }
    const QSet<QString> &followed() const { return m_followed; }

    void follow(const QString &token);
    void markSeen(const QString &token, const QString &thread);
    QFuture<FeatureResult<Threads>> reply(const QString &token, const QString &thread, const QString &text);
    QFuture<FeatureResult<Threads>> resolve(const QString &token, const QString &thread, bool resolved);
    QFuture<FeatureResult<QString>> setOwnerName(const QString &name);

    void received(const CommentsList &list);
    void received(const QString &ownerName, const std::optional<QString> &id);

    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    // Comments belong to share links, not to a session.
    void sessionGone(const QString &sessionId) override;

signals:
    void threadsChanged();
    void errorsChanged();
    void ownerNameChanged();

protected:
    // The threads stay until the next welcome lists the followed links again.
    void dropConnectionState() override;

private:
    HeldStore<QString, Threads>::Rules threadRules();

    HeldStore<QString, Threads> m_threads {sharedBudget(), threadRules()};
    std::map<QString, QString> m_errors;
    std::optional<QString> m_ownerName;
    QSet<QString> m_followed;
    PendingRequests<Threads> m_pending;
    PendingRequests<QString> m_pendingOwner;
};

} // namespace quorvel
