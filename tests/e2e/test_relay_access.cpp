// The relay access token, the relay address builder and presence queries against a loopback
// HTTP server that stands in for the relay. Expected tokens were computed independently with
// Python's hmac module.

#include "Connection/RelayAccess.h"

#include "ClosedPort.h"
#include "TestSupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <QCoroTask>

using namespace quorvel;
using Failure = RelayPresenceClient::Failure;

// builder_data() keeps RelaySchemes values in a test column and QFETCH reads them back by meta
// type, so Qt has to know the type. The macro belongs at global scope, which is why it stands
// before the unnamed namespace.
Q_DECLARE_METATYPE(RelaySchemes)

namespace {

// Answers every request with one canned HTTP response and remembers what it was asked.
class CannedRelay : public QObject {
public:
    // Written as it stands to each request, so a test sets it before it runs its query.
    QByteArray response;
    // Raw bytes of each request whose headers arrived in full, in the order they were completed.
    QList<QByteArray> requests;
    // Counts accepted sockets, including those that never send a request. A test that wants to
    // prove that nobody called checks this rather than `requests`.
    int connections = 0;

    CannedRelay()
    {
        // Port 0 lets the system pick a free port, which port() reads back afterwards, so relays
        // can exist side by side.
        m_server.listen(QHostAddress::LocalHost, 0);
        // There is no server thread: the relay is served by the same event loop that the tests
        // spin while they wait for the client.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is drained.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                // Each connection has its own buffer. The handler's copy of the pointer keeps it
                // alive for as long as the socket's connection to the lambda exists.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // A request may arrive in fragments. The blank line ends the headers, and a
                    // GET has no body after it, so "GET /v1" followed later by the rest still
                    // gives one entry.
                    if (!buffer->contains("\r\n\r\n"))
                        return;
                    requests << *buffer;
                    socket->write(response);
                    // Closes only after the pending bytes are written, so the response is not cut
                    // short, and it matches the "Connection: close" that answer() announces.
                    socket->disconnectFromHost();
                });
                // The socket is still emitting its own signal here, so it may not be deleted on
                // the spot.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString url(const char *scheme = "http") const { return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port()); }

    // The length header is computed from the body, so the framing stays right whatever a test
    // passes: "busy" is announced as 4 bytes, an empty body as 0.
    static QByteArray answer(int status, const char *reason, const QByteArray &body, const char *type = "application/json")
    {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + type
            + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    QTcpServer m_server;
};

// Single quotes keep the text readable; the tests pass it through test::jq before sending. One
// time has a fraction and the other has none, so both forms get parsed. The values must stay in
// step with expectedPresence().
const char *kPresenceBody = "{'id':'abc','lastSeen':'2025-06-01T09:31:00Z','localIps':['192.168.1.20','fe80::1'],"
                            "'name':'Studio','online':true,'publicIp':'198.51.100.4','since':'2025-06-01T09:30:05.250Z','version':'0.1.10'}";

// The decoded counterpart of kPresenceBody, field by field: '09:30:05.250Z' has to come out as
// 9:30:05 and 250 milliseconds in UTC.
Presence expectedPresence()
{
    Presence p;
    p.id = QStringLiteral("abc");
    p.name = QStringLiteral("Studio");
    p.version = QStringLiteral("0.1.10");
    p.online = true;
    p.since = QDateTime(QDate(2025, 6, 1), QTime(9, 30, 5, 250), Qt::UTC);
    p.lastSeen = QDateTime(QDate(2025, 6, 1), QTime(9, 31, 0), Qt::UTC);
    p.publicIp = QStringLiteral("198.51.100.4");
    p.localIps = {QStringLiteral("192.168.1.20"), QStringLiteral("fe80::1")};
    return p;
}

// Gives nothing when the query succeeded, so comparing with an expected failure fails the test
// cleanly, where std::get would throw.
std::optional<Failure> failureOf(const RelayPresenceClient::Result &r)
{
    if (auto *f = std::get_if<Failure>(&r))
        return *f;
    return std::nullopt;
}

// An answer that never ends or never finishes: after the request, the status line and headers
// (`head`), then the body in pieces of `piece` bytes every `everyMs`, never more than 2 MiB
// waiting in its own buffer, until the client goes or `cap` bytes were sent.
class StreamingRelay : public QObject {
public:
    QByteArray head;
    QByteArray piece;
    // With 0 the timer fires on each pass of the event loop and keeps the socket's buffer filled;
    // above 0 it sends one piece per tick.
    int everyMs = 0;
    // 400 MiB, four times the memory limit that answerThatNeverEnds() checks, so a client that
    // stored the whole body would be noticed.
    qint64 cap = qint64(400) << 20;
    // Counts bytes handed to the socket, not bytes the client has read.
    qint64 sent = 0;
    bool clientGone = false;

    StreamingRelay()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // The timer writes to the connection accepted last, and the request buffer and the
                // answering flag are shared, so one relay serves one client.
                m_socket = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // Once the answer has begun, further input must not send the head a second
                    // time.
                    if (m_answering || !m_request.contains("\r\n\r\n"))
                        return;
                    m_answering = true;
                    socket->write(head);
                    // The pace is read here, so `everyMs` has to be set before the request
                    // arrives.
                    m_timer.start(everyMs);
                });
                // The socket is not deleted here: it remains a child of the server, so m_socket
                // stays valid after the client has gone.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] {
                    clientGone = true;
                    m_timer.stop();
                });
            }
        });
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // Relay and client share one process, so bytes waiting here would count towards the
            // measured memory peak. Checking the backlog first means that, with 1 MiB pieces,
            // nothing more is written while two of them still wait.
            while (m_socket && !clientGone && sent < cap && m_socket->bytesToWrite() < 2 * 1024 * 1024) {
                m_socket->write(piece);
                sent += piece.size();
                // Without this break a paced relay would queue one-byte pieces up to the backlog
                // limit in a single tick, and nothing would trickle.
                if (everyMs > 0)
                    break;
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_request;
    bool m_answering = false;
    QTimer m_timer;
};

// Peak resident memory of this process so far, in KiB (VmHWM of /proc/self/status).
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // The callers' check for a value above 0 turns this -1 into a failed test, so an unreadable
    // file cannot pass as low memory use.
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The line stands in the middle of the file, hence the multiline option that lets ^ match at
    // each line start. "VmHWM:   51200 kB" gives 51200, which is 50 MiB.
    static const QRegularExpression line(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

class RelayAccessTest : public QObject {
    Q_OBJECT

private:
    // Shared by the clients of all tests, each of which is handed a pointer to it.
    QNetworkAccessManager m_nam;

    // Runs one query to its end and returns its result. Waiting spins the event loop, which is
    // also what lets a relay in the same thread answer.
    RelayPresenceClient::Result query(const QString &url, const QString &id = QStringLiteral("abc"),
                                      const QString &token = relayAccessToken(QStringLiteral("secret")))
    {
        // A local client is enough, because waitFor() returns only after the task that uses it has
        // ended.
        RelayPresenceClient client(&m_nam);
        return QCoro::waitFor(client.presence(RelayInfo {url, id}, token));
    }

private slots:
    void token_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("token");
        QTest::newRow("empty") << QString() << QStringLiteral("654d28c3f0c2dafa66ab36c1bad7d0101f91afc75fb2782abbb0c50802ec8703");
        QTest::newRow("secret") << QStringLiteral("secret") << QStringLiteral("cacab7f4befc63c509ec3bc6abb17778b6fe38560ff50b6a295b56fd7b390cc2");
        QTest::newRow("pairing token") << QStringLiteral("pairing-token-123") << QStringLiteral("9fe0838d359f4870ef1efb95018ab5a6dacc2db2aec5ba06d3e697e5142d96cc");
        QTest::newRow("non-ASCII, as UTF-8") << QStringLiteral("h\u00e9llo w\u00f6rld") << QStringLiteral("80df32185f31f34c76404a534e48ec9a12cb5d196b4ad7ea30962dc86c5e5bd3");
        QTest::newRow("spaces kept") << QStringLiteral(" padded ") << QStringLiteral("177e5be04c3ebe1c370314e4927a2cc6975b2d801b18edf3a5a3d09350b1ac2b");
    }
    void token()
    {
        QFETCH(QString, secret);
        QFETCH(QString, token);
        const QString computed = relayAccessToken(secret);
        QCOMPARE(computed, token);
        // The same secret has to give the same token each time, so neither a random salt nor the
        // time may enter the computation.
        QCOMPARE(relayAccessToken(secret), computed);
        // 64 lower-case hex digits are 32 bytes. presentService() relies on the lower case when it
        // searches a lower-cased request.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(computed).hasMatch());
    }

    // The scheme word, one space, then the token unchanged.
    void authorization()
    {
        QCOMPARE(relayAuthorization(QStringLiteral("abc123")), QByteArray("Bearer abc123"));
    }

    // Each row gives an address, a path prefix, an id and a scheme family, then the exact encoded
    // URL to expect.
    void builder_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("id");
        QTest::addColumn<RelaySchemes>("schemes");
        QTest::addColumn<QString>("expected"); // empty: no URL

        // The prefixes come from the constants while the expected URLs spell the paths out, so
        // changing a constant shows up as failing rows.
        const QString connect = QString::fromLatin1(kRelayConnectPath);
        const QString presence = QString::fromLatin1(kRelayPresencePath);
        const QString abc = QStringLiteral("abc");
        const auto C = RelaySchemes::connect;
        const auto P = RelaySchemes::presence;

        QTest::newRow("trimmed, scheme upper-case") << QStringLiteral(" HTTPS://192.0.2.7 ") << connect << abc << C << QStringLiteral("wss://192.0.2.7/v1/connect/abc");
        QTest::newRow("line breaks trimmed") << QStringLiteral("\n\thttps://relay.example\r\n") << presence << abc << P << QStringLiteral("https://relay.example/v1/presence/abc");
        QTest::newRow("base path with slash") << QStringLiteral("https://relay.example/relay/") << presence << abc << P << QStringLiteral("https://relay.example/relay/v1/presence/abc");
        QTest::newRow("base path") << QStringLiteral("https://relay.example/relay") << presence << abc << P << QStringLiteral("https://relay.example/relay/v1/presence/abc");
        // A single slash is taken off, not the whole run: "/relay//" becomes "/relay/", and the
        // prefix adds its own slash, which leaves "/relay//v1".
        QTest::newRow("one final slash dropped") << QStringLiteral("https://relay.example/relay//") << presence << abc << P << QStringLiteral("https://relay.example/relay//v1/presence/abc");
        QTest::newRow("port kept, query and fragment dropped") << QStringLiteral("https://relay.example:8443/?x=1#top") << presence << abc << P << QStringLiteral("https://relay.example:8443/v1/presence/abc");
        QTest::newRow("user information kept") << QStringLiteral("https://user@relay.example") << presence << abc << P << QStringLiteral("https://user@relay.example/v1/presence/abc");
        QTest::newRow("IPv6 host") << QStringLiteral("https://[2001:db8::1]:9000") << connect << abc << C << QStringLiteral("wss://[2001:db8::1]:9000/v1/connect/abc");
        // The base path is already encoded in the address, so %20 must not turn into %2520.
        QTest::newRow("encoded base path") << QStringLiteral("https://relay.example/r%20x/") << presence << abc << P << QStringLiteral("https://relay.example/r%20x/v1/presence/abc");
        QTest::newRow("id with a space") << QStringLiteral("https://relay.example") << presence << QStringLiteral("a b") << P << QStringLiteral("https://relay.example/v1/presence/a%20b");

        // The id stays one path segment: whatever a path may not hold is percent-encoded.
        QTest::newRow("id with a question mark") << QStringLiteral("https://relay.example") << presence << QStringLiteral("a?b") << P << QStringLiteral("https://relay.example/v1/presence/a%3Fb");
        QTest::newRow("id with a hash") << QStringLiteral("https://relay.example") << presence << QStringLiteral("a#b") << P << QStringLiteral("https://relay.example/v1/presence/a%23b");
        // Unlike the base path, the id is plain text: its percent sign is data and becomes %25, so
        // "%2F" cannot turn into a slash on the other side.
        QTest::newRow("id with an encoded slash") << QStringLiteral("https://relay.example") << presence << QStringLiteral("a%2Fb") << P << QStringLiteral("https://relay.example/v1/presence/a%252Fb");
        QTest::newRow("non-ASCII id") << QStringLiteral("https://relay.example") << presence << QStringLiteral("\u00e9") << P << QStringLiteral("https://relay.example/v1/presence/%C3%A9");

        // The next eight rows cross both families with the four accepted schemes. Security carries
        // over: https and wss give https for presence and wss for connect, http and ws give http
        // and ws.
        QTest::newRow("presence: https") << QStringLiteral("https://r.example") << presence << abc << P << QStringLiteral("https://r.example/v1/presence/abc");
        QTest::newRow("presence: http") << QStringLiteral("http://r.example") << presence << abc << P << QStringLiteral("http://r.example/v1/presence/abc");
        QTest::newRow("presence: wss") << QStringLiteral("wss://r.example") << presence << abc << P << QStringLiteral("https://r.example/v1/presence/abc");
        QTest::newRow("presence: ws") << QStringLiteral("ws://r.example") << presence << abc << P << QStringLiteral("http://r.example/v1/presence/abc");
        QTest::newRow("connect: https") << QStringLiteral("https://r.example") << connect << abc << C << QStringLiteral("wss://r.example/v1/connect/abc");
        QTest::newRow("connect: http") << QStringLiteral("http://r.example") << connect << abc << C << QStringLiteral("ws://r.example/v1/connect/abc");
        QTest::newRow("connect: wss") << QStringLiteral("wss://r.example") << connect << abc << C << QStringLiteral("wss://r.example/v1/connect/abc");
        QTest::newRow("connect: ws") << QStringLiteral("ws://r.example") << connect << abc << C << QStringLiteral("ws://r.example/v1/connect/abc");

        // From here on no URL may come back.
        QTest::newRow("ftp") << QStringLiteral("ftp://r.example") << presence << abc << P << QString();
        QTest::newRow("no scheme") << QStringLiteral("r.example") << presence << abc << P << QString();
        // Parses as host and path, yet there is no scheme to map.
        QTest::newRow("no scheme, with path") << QStringLiteral("//r.example/relay") << presence << abc << P << QString();
        QTest::newRow("mailto") << QStringLiteral("mailto:relay@r.example") << presence << abc << P << QString();
        QTest::newRow("no host") << QStringLiteral("https://") << presence << abc << P << QString();
        // With a single slash "/relay" is a path, so the host is missing although the scheme is
        // fine.
        QTest::newRow("no host, path only") << QStringLiteral("https:/relay") << presence << abc << P << QString();
        QTest::newRow("empty address") << QString() << presence << abc << P << QString();
        QTest::newRow("only white space") << QStringLiteral("  \n") << presence << abc << P << QString();
        QTest::newRow("does not parse") << QStringLiteral("https://relay example") << presence << abc << P << QString();
        // A raw slash is refused rather than encoded, unlike the question mark and the hash above.
        QTest::newRow("id with slash") << QStringLiteral("https://r.example") << presence << QStringLiteral("a/b") << P << QString();
        QTest::newRow("empty id") << QStringLiteral("https://r.example") << presence << QString() << P << QString();
    }
    void builder()
    {
        QFETCH(QString, address);
        QFETCH(QString, prefix);
        QFETCH(QString, id);
        QFETCH(RelaySchemes, schemes);
        QFETCH(QString, expected);
        const auto url = normalizedRelayURL(address, prefix, id, schemes);
        if (expected.isEmpty()) {
            // The failure message looks into the optional only when it holds a URL, so it can be
            // built in either case.
            QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
        } else {
            // QVERIFY leaves the function on failure, which keeps the next line from reading an
            // empty optional.
            QVERIFY(url);
            // The default form would show %20 as a space and hide whether the URL was encoded
            // correctly.
            QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
        }
    }

    void presentService()
    {
        CannedRelay relay;
        relay.response = CannedRelay::answer(200, "OK", test::jq(kPresenceBody));
        const QString token = relayAccessToken(QStringLiteral("pairing-token-123"));
        // The address is given as ws, so this also shows that a presence query turns it into plain
        // http.
        const auto result = query(relay.url("ws"), QStringLiteral("abc"), token);
        QVERIFY(std::holds_alternative<Presence>(result));
        QCOMPARE(std::get<Presence>(result), expectedPresence());

        // One GET of the presence path, the token as bearer.
        QCOMPARE(relay.requests.size(), 1);
        const QByteArray request = relay.requests.first();
        // The text after the path is part of the check, so an added query or a further segment
        // would fail it.
        QVERIFY2(request.startsWith("GET /v1/presence/abc HTTP/1.1\r\n"), request.constData());
        // Header names may come in any case, so the request is lower-cased; the token already is.
        // The line breaks on both sides make sure that the header holds nothing else.
        QVERIFY2(request.toLower().contains("\r\nauthorization: bearer " + token.toLatin1() + "\r\n"), request.constData());
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<Failure>("failure");
        QTest::newRow("401") << CannedRelay::answer(401, "Unauthorized", test::jq("{'error':'unauthorized'}")) << Failure::unauthorized();
        QTest::newRow("404") << CannedRelay::answer(404, "Not Found", QByteArray()) << Failure::unknown();
        QTest::newRow("503") << CannedRelay::answer(503, "Service Unavailable", QByteArray("busy"), "text/plain") << Failure::badResponse();
        QTest::newRow("500") << CannedRelay::answer(500, "Internal Server Error", QByteArray()) << Failure::badResponse();
        // A success status is not enough: without a presence body it counts as a bad response.
        QTest::newRow("204") << CannedRelay::answer(204, "No Content", QByteArray()) << Failure::badResponse();
        // `since` and `publicIp` are absent here too, but optionalFieldsMayBeMissing() shows that
        // those may be; the missing list is what spoils this answer.
        QTest::newRow("200 without localIps") << CannedRelay::answer(200, "OK", test::jq("{'id':'abc','lastSeen':'2025-06-01T09:31:00Z','name':'Studio','online':true,'version':'0.1.10'}")) << Failure::badResponse();
        // Text is not converted to a boolean.
        QTest::newRow("200 online as text") << CannedRelay::answer(200, "OK", test::jq("{'id':'abc','lastSeen':'2025-06-01T09:31:00Z','localIps':[],'name':'Studio','online':'yes','version':'0.1.10'}")) << Failure::badResponse();
        QTest::newRow("200 not JSON") << CannedRelay::answer(200, "OK", QByteArray("<html>relay</html>"), "text/html") << Failure::badResponse();
        QTest::newRow("200 empty") << CannedRelay::answer(200, "OK", QByteArray()) << Failure::badResponse();
    }
    void answers()
    {
        QFETCH(QByteArray, response);
        QFETCH(Failure, failure);
        CannedRelay relay;
        relay.response = response;
        const auto result = query(relay.url());
        QCOMPARE(failureOf(result), failure);
        // One request in total: a failed answer is not followed by a second try.
        QCOMPARE(relay.requests.size(), 1);
    }

    void redirectIsNotFollowedWithTheToken()
    {
        CannedRelay elsewhere;
        // The target would give a perfect answer, so a client that followed the redirect would
        // return a presence instead of the expected failure.
        elsewhere.response = CannedRelay::answer(200, "OK", test::jq(kPresenceBody));
        CannedRelay relay;
        const QByteArray location = elsewhere.url().toUtf8() + "/v1/presence/abc";
        relay.response = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        QCOMPARE(failureOf(query(relay.url())), Failure::badResponse());
        // Keeps the event loop running a little longer, so that a late connection would still be
        // counted.
        QTest::qWait(50);
        QCOMPARE(elsewhere.connections, 0);
    }

    void optionalFieldsMayBeMissing()
    {
        CannedRelay relay;
        relay.response = CannedRelay::answer(200, "OK", test::jq("{'id':'abc','lastSeen':'2025-06-01T09:31:00Z','localIps':[],'name':'Studio','online':false,'version':'0.1.10'}"));
        const auto result = query(relay.url());
        QVERIFY(std::holds_alternative<Presence>(result));
        const Presence p = std::get<Presence>(result);
        QVERIFY(!p.online);
        // Absent fields come out as empty optionals. The address list is different: it may be
        // empty, as here, but answers_data() shows that it may not be left out.
        QVERIFY(!p.since);
        QVERIFY(!p.publicIp);
        QVERIFY(p.localIps.empty());
    }

    void badRelayAddressMakesNoRequest()
    {
        CannedRelay relay;
        // A valid answer stands ready, so a request sent by mistake would come back as a presence
        // and fail the comparisons.
        relay.response = CannedRelay::answer(200, "OK", test::jq(kPresenceBody));
        QCOMPARE(failureOf(query(QStringLiteral("ftp://127.0.0.1:%1").arg(relay.port()))), Failure::badRelayURL());
        QCOMPARE(failureOf(query(relay.url(), QStringLiteral("a/b"))), Failure::badRelayURL());
        QCOMPARE(failureOf(query(relay.url(), QString())), Failure::badRelayURL());
        QTest::qWait(50);
        QCOMPARE(relay.connections, 0);
    }

    void transportFailure()
    {
        const test::ClosedPort closed;
        const quint16 closedPort = closed.port();
        // Port 0 cannot be connected to in earnest, so without a real port the refusal below would
        // prove nothing.
        QVERIFY(closedPort != 0);
        const auto result = query(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
        const auto failure = failureOf(result);
        QVERIFY(failure);
        // The kind is compared and the text only checked for being there, since its wording is
        // left open.
        QCOMPARE(failure->kind, Failure::Kind::network);
        QVERIFY(!failure->description.isEmpty());
    }

    void silentRelayTimesOut()
    {
        // Accepts the connection and never answers: the query gives up by itself.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        // Returns when the client's own deadline ends the query, so this test takes as long as
        // that deadline.
        const auto failure = failureOf(query(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort())));
        QVERIFY(failure);
        QCOMPARE(failure->kind, Failure::Kind::network);
    }

    void notHttp()
    {
        CannedRelay relay;
        relay.response = QByteArray("SSH-2.0-OpenSSH_9.2\r\n");
        const auto failure = failureOf(query(relay.url()));
        QVERIFY(failure);
        // The transport itself fails on an answer that is not HTTP, before any status exists.
        QCOMPARE(failure->kind, Failure::Kind::network);
        QVERIFY(!failure->description.isEmpty());
    }

    void answerThatNeverEnds_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("pieceBytes");
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        // The header block is left open: each row adds its own length header, if it has one, and
        // the blank line.
        const QByteArray open = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n";
        // No length is announced, so the body runs until the connection closes. The pieces are
        // spaces, which keep extending the JSON string opened here.
        QTest::newRow("endless body") << QByteArray(open + "\r\n{\"id\":\"") << 1024 * 1024 << 0 << int(Failure::Kind::badResponse)
                                      << QString();
        // Ten thousand million bytes are more than a 32-bit length can hold and far more than the
        // relay's cap.
        QTest::newRow("huge length announced") << QByteArray(open + "Content-Length: 10000000000\r\n\r\n") << 1024 * 1024 << 0
                                               << int(Failure::Kind::badResponse) << QString();
        // One byte every half second: each restarts a transfer time-out, never the deadline.
        QTest::newRow("trickled body") << QByteArray(open + "Content-Length: 4000\r\n\r\n") << 1 << 500 << int(Failure::Kind::network)
                                       << QStringLiteral("The relay did not answer within 8 seconds.");
    }
    void answerThatNeverEnds()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, pieceBytes);
        QFETCH(int, everyMs);
        QFETCH(int, kind);
        QFETCH(QString, description);
        StreamingRelay relay;
        relay.head = head;
        relay.piece = QByteArray(pieceBytes, ' ');
        relay.everyMs = everyMs;
        // Started by hand instead of through query(), whose wait has no limit of its own.
        RelayPresenceClient client(&m_nam);
        // The continuation writes into this by reference, so it is declared before the task and
        // outlives it.
        std::optional<RelayPresenceClient::Result> got;
        auto task = client.presence(RelayInfo {relay.url(), QStringLiteral("abc")}, relayAccessToken(QStringLiteral("secret")))
                        .then([&got](RelayPresenceClient::Result r) { got = std::move(r); });
        // Far beyond the deadline: an answer that is still being read then has no end.
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 40000);
        const auto failure = failureOf(*got);
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), kind);
        QCOMPARE(failure->description, description);
        // The client must also drop the connection, not merely report a result while the body
        // keeps coming.
        QTRY_VERIFY(relay.clientGone);
        // The peak covers the whole process and never falls, so memory used by earlier tests
        // counts too. The limit is 100 * 1024 KiB, that is 100 MiB.
        const qint64 peak = peakResidentKiB();
        QVERIFY2(peak > 0 && peak < 100 * 1024, QByteArray::number(peak).constData());
    }

    // Both queries are started before either is awaited, so one client has two of them open at
    // once, each with its own token.
    void concurrentQueries()
    {
        CannedRelay relay;
        relay.response = CannedRelay::answer(200, "OK", test::jq(kPresenceBody));
        RelayPresenceClient client(&m_nam);
        auto first = client.presence(RelayInfo {relay.url(), QStringLiteral("abc")}, relayAccessToken(QStringLiteral("a")));
        auto second = client.presence(RelayInfo {relay.url(), QStringLiteral("abc")}, relayAccessToken(QStringLiteral("b")));
        QCOMPARE(std::get<Presence>(QCoro::waitFor(first)), expectedPresence());
        // Waiting for the first query spins the loop for both, so this one may have ended already;
        // its result is kept in the task.
        QCOMPARE(std::get<Presence>(QCoro::waitFor(second)), expectedPresence());
        // Neither query was merged into the other or dropped.
        QCOMPARE(relay.requests.size(), 2);
    }
};

// Supplies an event loop without a GUI. The moc file is included below because a class with
// Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(RelayAccessTest)
#include "test_relay_access.moc"
