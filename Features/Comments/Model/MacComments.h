#pragma once

// The comments client of one computer: the reviewers' comment threads on the links its
// service published, and the owner's display name that replies carry.

#include "Link/LinkClient.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/FeatureFailure.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class MacComments : public QObject, public LinkClient {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered WRITE setOffered NOTIFY isOfferedChanged)

public:
    using Failure = FeatureFailure;
    using Threads = std::vector<CommentThread>;
    // Threads by link token.
    using ThreadMap = std::map<QString, Threads>;

    explicit MacComments(QObject *parent = nullptr);
    static MacComments *demo(ThreadMap threads, std::optional<QString> ownerName, QObject *parent = nullptr);
    // Sample threads of the first sample published link, on the first two of the board files.
    static ThreadMap demoThreads(const QDateTime &now, const QStringList &boards);

    // Set from the link's channel; the defaults stand for a client without a link.
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };
    std::function<QString()> mac = [] { return lostComputerName(); };

    bool isOffered() const { return m_offered; }
    // Every welcome: off empties the threads and the owner name; on lists the followed links
    // and asks for the owner name again.
    void setOffered(bool offered);
    bool isDemo() const { return m_demo; }

    const ThreadMap &threads() const { return m_threads; }
    const std::map<QString, QString> &errors() const { return m_errors; }
    const std::optional<QString> &ownerName() const { return m_ownerName; }
    const QSet<QString> &followed() const { return m_followed; }

    std::optional<Failure> readiness() const;

    void follow(const QString &token);
    void markSeen(const QString &token, const QString &thread);
    QFuture<FeatureResult<Threads>> reply(const QString &token, const QString &thread, const QString &text);
    QFuture<FeatureResult<Threads>> resolve(const QString &token, const QString &thread, bool resolved);
    QFuture<FeatureResult<QString>> setOwnerName(const QString &name);

    void received(const CommentsList &list);
    void received(const QString &ownerName, const std::optional<QString> &id);
    // LinkClient: the link's frames, offers, refusals, gone sessions and lost connection.
    void attached(const LinkChannel &channel) override;
    bool receive(const DaemonFrame &frame) override;
    void offered(const DaemonInfo &info) override;
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override;
    void sessionGone(const QString &sessionId) override;
    void connectionLost() override;
    void failAll();

    std::chrono::milliseconds answerTimeout() const { return m_timeout; }
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

signals:
    void isOfferedChanged();
    void threadsChanged();
    void errorsChanged();
    void ownerNameChanged();

private:
    QString nextId();
    CommentThread *findThread(const QString &token, const QString &thread);
    Threads threadsOf(const QString &token) const;
    CommentAuthor owner() const;
    template <class T>
    void expire(PendingRequests<T> &table, const QString &id);

    bool m_offered = false;
    ThreadMap m_threads;
    std::map<QString, QString> m_errors;
    std::optional<QString> m_ownerName;
    QSet<QString> m_followed;
    PendingRequests<Threads> m_pending;
    PendingRequests<QString> m_pendingOwner;
    qint64 m_requests = 0;
    bool m_demo = false;
    std::chrono::milliseconds m_timeout {40000};
};

} // namespace quorvel
