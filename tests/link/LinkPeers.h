#pragma once

// Real peers for the link tests: the stand-in service (started by the test itself) with its
// control-port hooks, a loopback HTTP server that plays the relay's presence endpoint, and a
// few helpers to run a link's coroutines while the test drives the clock.

#include "tests/connection/ConnectionPeers.h"

#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Protocol/WireCoding.h"
#include "TestSupport.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel::test {

QJsonObject parse(const QByteArray &json);

// The stand-in and its control port.
class LinkService {
public:
    LinkService();

    // daemonOverrides is merged into the service's self-description ("term": 1, ...);
    // scriptExtras into the script's top level ("models", "limits", ...).
    // extraArgs go to the stand-in's command line ("--without", "plans", ...).
    bool start(const QJsonObject &daemonOverrides = {}, const QJsonArray &sessions = {}, const QJsonObject &scriptExtras = {},
               const QStringList &extraArgs = {});

    PairedDaemon record() const { return m_standin.record(QStringLiteral("studio"), QStringLiteral("Studio")); }

    QJsonObject control(const QByteArray &method, const QString &path, const QJsonObject &body = {});

    void push(const QJsonArray &frames) { control("POST", QStringLiteral("/test/push"), {{QStringLiteral("frames"), frames}}); }
    void push(const QJsonObject &frame) { push(QJsonArray {frame}); }
    void pushText(const char *singleQuotedJson) { push(parse(jq(singleQuotedJson))); }
    void quiet(const QStringList &types) { control("POST", QStringLiteral("/test/quiet"), {{QStringLiteral("types"), QJsonArray::fromStringList(types)}}); }
    void forget() { control("POST", QStringLiteral("/test/forget")); }
    void drop() { control("POST", QStringLiteral("/test/drop")); }
    void setState(const QJsonArray &sessions, const QJsonArray &prompts);
    // Frames the clients sent, without the connection's own hellos and pings.
    QJsonArray received(const QString &type = {});
    QStringList receivedTypes();

    Standin &standin() { return m_standin; }

private:
    QTemporaryDir m_dir;
    Standin m_standin;
};

// Short back-offs for tests, and pings that do not get in the way. The welcome keeps the
// product's own five seconds: a busy test machine (two cores, the suite beside it) can take
// longer than a twentieth of that for one handshake, and then every try of a connection fails.
ConnectionTimings fastTimings();

// Runs a link coroutine and keeps its answer for the test to look at.
template <class T>
struct Outcome {
    std::shared_ptr<std::optional<T>> value = std::make_shared<std::optional<T>>();
    bool done() const { return value->has_value(); }
    const T &operator*() const { return **value; }
    const T *operator->() const { return &**value; }
};

template <class T>
Outcome<T> start(QCoro::Task<T> &&task)
{
    Outcome<T> out;
    auto slot = out.value;
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> slot) -> QCoro::Task<> {
        slot->emplace(co_await task);
    }(std::move(task), slot);
    return out;
}

// Lets queued sends and deliveries run.
void settle(int ms = 50);

// A loopback server standing in for the relay: answers every presence request with the
// status and body it is told, and counts the requests; a WebSocket upgrade of its connect
// address is passed through to the service's own port when one is given.
class RelayPresenceServer {
public:
    RelayPresenceServer();

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    int presenceRequests() const { return m_presenceRequests; }
    int relayedConnections() const { return m_relayed; }
    void answer(QByteArray status, QByteArray body)
    {
        m_status = std::move(status);
        m_body = std::move(body);
    }
    // Passes relayed WebSockets on to this port's /ws; 0 refuses them.
    void relayTo(quint16 port) { m_target = port; }

private:
    void read(QTcpSocket *socket);

    void pipe(QWebSocket *client);

    QTcpServer m_server;
    QWebSocketServer m_ws;
    QHash<QTcpSocket *, QByteArray> m_buffer;
    int m_presenceRequests = 0;
    int m_relayed = 0;
    quint16 m_target = 0;
    QByteArray m_status = "200 OK";
    QByteArray m_body;
};

// A session as the wire carries it.
QJsonObject sessionJson(const QString &id, const QString &status = QStringLiteral("idle"),
                        const QString &since = QStringLiteral("2026-01-01T10:00:00.000Z"));

QJsonObject promptJson(const QString &sessionId, const QString &promptId, const QString &since = QStringLiteral("2026-01-01T10:00:00.000Z"));

QJsonObject typed(const char *type, QJsonObject fields);

bool waitConnected(MacLink &link, int ms = 10000);

// A link on the given clock connected to a freshly started stand-in; none when either fails.
std::unique_ptr<MacLink> connectToNewService(std::unique_ptr<LinkService> &service, LinkClock *clock, const QJsonObject &overrides = {},
                                             const QJsonArray &sessions = {}, const QJsonObject &scriptExtras = {},
                                             const QStringList &extraArgs = {});

} // namespace quorvel::test
