#pragma once

// A stand-in for the link's side of a feature client: records every frame the client hands to
// its send function and answers the is-connected and name questions as the test sets them.

#include "Protocol/ClientFrame.h"
#include "Protocol/DaemonFrame.h"
#include "TestSupport.h"

#include <QFuture>
#include <QString>
#include <QTest>

#include <memory>
#include <vector>

namespace quorvel::test {

struct ClientWire {
    std::vector<ClientFrame> sent;
    bool connected = true;
    QString name = QStringLiteral("Studio");

    template <class Client>
    void attach(Client &client)
    {
        client.send = [this](const ClientFrame &f) { sent.push_back(f); };
        if constexpr (requires { client.isConnected; })
            client.isConnected = [this] { return connected; };
        if constexpr (requires { client.mac; })
            client.mac = [this] { return name; };
        // The wire stands for a sealed channel.
        if constexpr (requires { client.mayCarryKey; })
            client.mayCarryKey = [] { return true; };
    }

    QStringList types() const
    {
        QStringList out;
        for (const auto &f : sent)
            out << f.type();
        return out;
    }
};

// The error payload of a service's error frame written as JSON.
inline DaemonFrame::Error errorFrame(const char *json)
{
    const DaemonFrame frame = DaemonFrame::decode(jq(json));
    const auto *error = frame.as<DaemonFrame::Error>();
    if (!error)
        qFatal("not an error frame: %s", json);
    return *error;
}

template <class T>
T resultOf(const QFuture<T> &future)
{
    if (!future.isFinished())
        qFatal("the request has not ended");
    return future.result();
}

} // namespace quorvel::test
