#pragma once

// LinkClient: a feature's per-computer client as its link hosts it. The link knows no feature:
// it hands each attached client the frames of the service, what the service offers at each
// welcome, the refusals and the sessions that went away, and each client takes what is its
// own. A client reaches its service only through the channel the link gives it and holds no
// pointer to the link.

#include "Protocol/ClientFrame.h"
#include "Protocol/DaemonFrame.h"
#include "Protocol/DaemonInfo.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// How a client reaches the service of its link; every closure holds the link weakly.
struct LinkChannel {
    std::function<void(const ClientFrame &)> send;
    std::function<bool()> isConnected;
    // The computer's name for the client's failures ("the computer" once the link is gone).
    std::function<QString()> computerName;
    QString computerId;
};

class LinkClient {
public:
    virtual ~LinkClient() = default;

    // The client now serves the link of the channel.
    virtual void attached(const LinkChannel &channel) = 0;
    // A frame of the service, in the order the connection delivered it; true when it was
    // this client's.
    virtual bool receive(const DaemonFrame &frame) = 0;
    // Each welcome: what the service offers.
    virtual void offered(const DaemonInfo &info) = 0;
    // An error frame of the service; true when it answers one of this client's requests.
    virtual bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) = 0;
    // The service no longer lists the session.
    virtual void sessionGone(const QString &sessionId) = 0;
    // The connection was lost: no answer to a waiting request will come.
    virtual void connectionLost() = 0;
};

} // namespace quorvel
