#pragma once

// LinkClient: a feature's per-computer client as its link hosts it, and the base every such
// client is built on. The link knows no feature: it hands each attached client the frames of
// the service, what the service offers at each welcome, the refusals, the sessions that went
// away and a lost connection, and each client takes what is its own. A client reaches its
// service only through the channel the link gives it and holds no pointer to the link.
//
// The base keeps what every client needs of its link: the channel, whether the service offers
// the feature, the request ids, and the tables of requests that wait for an answer, each
// ended by its answer, its refusal, its time-out or the loss of the connection, whichever
// comes first.

#include "Link/HeldStore.h"
#include "Link/LinkBudget.h"
#include "Protocol/ClientFrame.h"
#include "Protocol/DaemonFrame.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/FeatureFailure.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// How a client reaches the service of its link; every closure holds the link weakly.
struct LinkChannel {
    std::function<void(const ClientFrame &)> send;
    std::function<bool()> isConnected;
    // The computer's name for the client's failures ("the computer" once the link is gone).
    std::function<QString()> computerName;
    QString computerId;
    // The window shows the session (MacLink::showsSession): what a client keeps for it stays.
    std::function<bool(const QString &sessionId)> showsSession;
};

class LinkClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOffered READ isOffered NOTIFY isOfferedChanged)

public:
    using Failure = FeatureFailure;

    // The channel's ends, set when the client is attached. The defaults stand for a client
    // without a link: it sends nowhere, is never connected and names the computer "your
    // computer".
    std::function<void(const ClientFrame &)> send = [](const ClientFrame &) {};
    std::function<bool()> isConnected = [] { return false; };
    std::function<QString()> mac = [] { return lostComputerName(); };
    std::function<QString()> macId = [] { return QString(); };
    // Whether the window shows the session; without a link no window shows any.
    std::function<bool(const QString &sessionId)> showsSession = [](const QString &) { return false; };

    // The service offers the feature (the last welcome said so).
    bool isOffered() const { return m_offered; }

    // How long a request waits for its answer before it ends as not answered.
    std::chrono::milliseconds answerTimeout() const { return m_timeout; }
    void setAnswerTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // ---- as its link's client ---------------------------------------------------------------
    // The client now serves the link of the channel.
    void attached(const LinkChannel &channel);
    // A frame of the service, in the order the connection delivered it; true when it was
    // this client's.
    virtual bool receive(const DaemonFrame &frame) = 0;
    // Each welcome: what the service offers.
    virtual void offered(const DaemonInfo &info) = 0;
    // An error frame of the service; true when it answers one of this client's requests.
    virtual bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) = 0;
    // The service no longer lists the session.
    virtual void sessionGone(const QString &sessionId) = 0;
    // The connection was lost: no answer to a waiting request will come. Every one fails as
    // not connected to the computer as it is named now, then the client lets go of what held
    // only for that connection.
    void connectionLost();
    // What the client keeps (its stores) is charged to this budget from now on (its link's);
    // until then to one of its own.
    void useBudget(std::shared_ptr<LinkBudget> budget);
    // Everything the client's stores keep of the service's, as charged.
    qint64 heldBytes() const;
    const LinkBudget &budget() const { return *m_budget; }

signals:
    void isOfferedChanged();

protected:
    // Request ids are the prefix and a number counting up from 1.
    LinkClient(QString idPrefix, std::chrono::milliseconds answerTimeout, QObject *parent);

    // After the waiting requests of a lost connection failed: what this client kept that
    // held only while that connection lasted.
    virtual void dropConnectionState() = 0;

    // What the client keeps of the service's is kept in its stores (HeldStore), made on this
    // budget; keepsIn moves a store with the client when it is attached to its link.
    const std::shared_ptr<LinkBudget> &sharedBudget() const { return m_budget; }
    void keepsIn(HeldAccount &store);

    // Writes the offered flag; true when it changed.
    bool writeOffered(bool offered);
    // Why a request cannot go out now: not connected, or a service without the feature.
    std::optional<Failure> readiness() const;
    QString nextId();
    // How many request ids the client has taken.
    qint64 idsTaken() const { return m_requests; }

    // A table of waiting requests that a lost connection fails; the client owns it.
    void failsOnLoss(PendingTable &table);

    // A request that waits for its answer: nothing goes out while the client is not ready
    // (the request fails at once); otherwise it goes out under the next id.
    template <class T>
    QFuture<FeatureResult<T>> ask(PendingRequests<T> &table, const std::function<ClientFrame(const QString &id)> &frame)
    {
        if (auto failure = readiness())
            return finishedFeatureResult<T>(*failure);
        return waitForAnswer(table, nextId(), frame);
    }

    // Sends the frame of request `id` and waits for its answer in the table, or for its
    // time-out. The waiter is in the table before the frame goes, so an answer given at once
    // finds it.
    template <class T>
    QFuture<FeatureResult<T>> waitForAnswer(PendingRequests<T> &table, const QString &id,
                                            const std::function<ClientFrame(const QString &id)> &frame)
    {
        QFuture<FeatureResult<T>> future = table.add(id);
        send(frame(id));
        // The name is the one of the moment the request went out.
        QTimer::singleShot(m_timeout, this, [&table, id, name = mac()] { table.finish(id, Failure::noAnswer(name)); });
        return future;
    }

private:
    const QString m_idPrefix;
    qint64 m_requests = 0;
    bool m_offered = false;
    std::chrono::milliseconds m_timeout;
    std::vector<PendingTable *> m_tables;

    std::shared_ptr<LinkBudget> m_budget;
    std::vector<HeldAccount *> m_stores;
};

} // namespace quorvel
