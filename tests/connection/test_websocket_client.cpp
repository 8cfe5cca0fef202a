// The client WebSocket against a loopback server that answers the upgrade and writes its frames
// by hand, byte for byte: messages in pieces with pings between them, what the protocol
// forbids (masked, reserved bits, a split or long control frame, a continuation out of place,
// text that is not UTF-8, a frame larger than the limit, close codes no endpoint may send, a
// subprotocol not asked for), the peer's close and what comes after it, refused and false
// upgrades, a paused reader holding a fast sender back through TCP, a peer that pings and never
// reads held back by its own unread pongs, and the last frames before the peer's end.

#include "EventLog.h"
#include "TestSupport.h"

#include "Connection/DaemonConnection.h"
#include "Connection/WebSocketClient.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <functional>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace quorvel;

namespace {

constexpr qint64 kLimit = 1024 * 1024;

// An unmasked frame, as a server sends it.
QByteArray frame(quint8 opcode, const QByteArray &payload, bool final = true, quint8 extra = 0, bool masked = false)
{
    QByteArray out;
    out.append(char((final ? 0x80 : 0) | extra | opcode));
    const quint8 mask = masked ? 0x80 : 0;
    if (payload.size() < 126) {
        out.append(char(mask | payload.size()));
    } else if (payload.size() <= 0xFFFF) {
        out.append(char(mask | 126));
        uchar n[2];
        qToBigEndian(quint16(payload.size()), n);
        out.append(reinterpret_cast<const char *>(n), 2);
    } else {
        out.append(char(mask | 127));
        uchar n[8];
        qToBigEndian(quint64(payload.size()), n);
        out.append(reinterpret_cast<const char *>(n), 8);
    }
    if (masked)
        out.append(QByteArray(4, '\0'));
    return out + payload;
}

QByteArray closePayload(quint16 code, const QByteArray &reason = {})
{
    QByteArray out(2, Qt::Uninitialized);
    qToBigEndian(code, out.data());
    return out + reason;
}

QByteArray acceptFor(const QByteArray &key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

// The frames of a stream as a client reads them (a server's, unmasked): opcode and payload,
// as far as whole frames go.
QList<QPair<int, QByteArray>> serverFrames(const QByteArray &bytes)
{
    QList<QPair<int, QByteArray>> out;
    qsizetype at = 0;
    while (at + 2 <= bytes.size()) {
        qint64 length = uchar(bytes[at + 1]) & 0x7F;
        qsizetype head = 2;
        if (length == 126) {
            length = qFromBigEndian<quint16>(bytes.constData() + at + 2);
            head += 2;
        }
        if (at + head + length > bytes.size())
            break;
        out.append({uchar(bytes[at]) & 0x0F, bytes.mid(at + head, qsizetype(length))});
        at += head + qsizetype(length);
    }
    return out;
}

// Answers the first connection's upgrade with `answer` (a function of the request's key), then
// writes `after`; keeps what the client sends, and unmasks its frames.
class HandServer {
public:
    std::function<QByteArray(const QByteArray &key)> answer = [](const QByteArray &key) {
        return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + acceptFor(key) + "\r\n\r\n";
    };
    QByteArray after;
    std::function<void(QTcpSocket *)> onUpgraded;

    HandServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                m_socket = s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this] { read(); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this] { clientGone = true; });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket *socket() const { return m_socket; }

    QByteArray request;
    QByteArray fromClient;
    bool clientGone = false;
    // Once upgraded, whether what the client sends is read: a server that does not read keeps
    // at most a small buffer of it, and the rest backs up through TCP.
    bool reads = true;

    void setReading(bool reading)
    {
        reads = reading;
        m_socket->setReadBufferSize(reading ? 0 : 16 * 1024);
        if (reading)
            read();
    }

    // The client's frames, unmasked: opcode and payload.
    QList<QPair<int, QByteArray>> clientFrames() const
    {
        QList<QPair<int, QByteArray>> out;
        qsizetype at = 0;
        while (at + 2 <= fromClient.size()) {
            const int opcode = uchar(fromClient[at]) & 0x0F;
            qint64 length = uchar(fromClient[at + 1]) & 0x7F;
            qsizetype head = 2;
            if (length == 126) {
                length = qFromBigEndian<quint16>(fromClient.constData() + at + 2);
                head += 2;
            } else if (length == 127) {
                length = qint64(qFromBigEndian<quint64>(fromClient.constData() + at + 2));
                head += 8;
            }
            if (at + head + 4 + length > fromClient.size())
                break;
            const QByteArray key = fromClient.mid(at + head, 4);
            QByteArray payload = fromClient.mid(at + head + 4, qsizetype(length));
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload[i] ^ key[i & 3]);
            out.append({opcode, payload});
            at += head + 4 + qsizetype(length);
        }
        return out;
    }

    // The codes of the client's close frames.
    QList<int> closeCodes() const
    {
        QList<int> out;
        for (const auto &[opcode, payload] : clientFrames())
            if (opcode == 0x8)
                out << qFromBigEndian<quint16>(payload.constData());
        return out;
    }

private:
    void read()
    {
        if (m_upgraded && !reads)
            return;
        const QByteArray bytes = m_socket->readAll();
        if (m_upgraded) {
            fromClient += bytes;
            return;
        }
        request += bytes;
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        fromClient += request.mid(end + 4);
        static const QRegularExpression keyLine(QStringLiteral("Sec-WebSocket-Key:\\s*(\\S+)"), QRegularExpression::CaseInsensitiveOption);
        const QByteArray key = keyLine.match(QString::fromLatin1(request)).captured(1).toLatin1();
        m_upgraded = true;
        // The answer and the first frames in one write, as a fast server's may come.
        m_socket->write(answer(key) + after);
        if (onUpgraded)
            onUpgraded(m_socket);
    }

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    bool m_upgraded = false;
};

QNetworkRequest requestFor(quint16 port)
{
    return QNetworkRequest(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?x=1").arg(port)));
}

struct Heard {
    QList<QPair<QByteArray, bool>> messages;
    int connected = 0;
    int disconnected = 0;
    int errors = 0;

    explicit Heard(WebSocketClient &client)
    {
        QObject::connect(&client, &WebSocketClient::messageReceived, &client,
                         [this](const QByteArray &bytes, bool binary) { messages.append({bytes, binary}); });
        QObject::connect(&client, &WebSocketClient::connected, &client, [this] { ++connected; });
        QObject::connect(&client, &WebSocketClient::disconnected, &client, [this] { ++disconnected; });
        QObject::connect(&client, &WebSocketClient::errorOccurred, &client, [this] { ++errors; });
    }
};

// This process's socket whose local port is `port`, as the kernel holds it; -1 when none is.
int socketOnPort(quint16 port)
{
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in address {};
        socklen_t length = sizeof address;
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 && address.sin_family == AF_INET
            && ntohs(address.sin_port) == port)
            return fd;
    }
    return -1;
}

int intOption(int fd, int level, int name)
{
    int value = 0;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression line(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

} // namespace

class TestWebSocketClient : public QObject {
    Q_OBJECT

private slots:
    void framesAsTheyCome_data()
    {
        QTest::addColumn<QByteArray>("after");      // what the server writes once upgraded
        QTest::addColumn<QByteArrayList>("texts");  // the messages delivered, "b:" for binary
        QTest::addColumn<int>("closeCode");         // the close frame the client sends; 0: none
        QTest::addColumn<QByteArray>("pong");       // the pong it answers with, if any

        QTest::newRow("a text in three pieces, a ping between them")
            << frame(0x1, "hel", false) + frame(0x9, "p") + frame(0x0, "l", false) + frame(0x0, "o")
            << QByteArrayList {"hello"} << 0 << QByteArray("p");
        QTest::newRow("a binary message and an empty text") << frame(0x2, "\x01\x02") + frame(0x1, "")
                                                            << QByteArrayList {"b:\x01\x02", ""} << 0 << QByteArray();
        QTest::newRow("a 70,000-byte text") << frame(0x1, QByteArray(70000, 'a')) << QByteArrayList {QByteArray(70000, 'a')} << 0 << QByteArray();
        QTest::newRow("masked by the server") << frame(0x1, "x", true, 0, true) << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a reserved bit") << frame(0x1, "x", true, 0x40) << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("an unknown opcode") << frame(0x3, "x") << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a split ping") << frame(0x9, "x", false) << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a ping of 126 bytes") << frame(0x9, QByteArray(126, 'p')) << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a continuation with nothing to continue") << frame(0x0, "x") << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a new text inside a text") << frame(0x1, "a", false) + frame(0x1, "b") << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("text that is not UTF-8") << frame(0x1, "\xc3\x28") << QByteArrayList {} << 1007 << QByteArray();
        QTest::newRow("a frame past the limit") << frame(0x2, QByteArray(kLimit + 1, 'x')) << QByteArrayList {} << 1009 << QByteArray();
        QTest::newRow("pieces that pass the limit together")
            << frame(0x2, QByteArray(kLimit / 2 + 1, 'x'), false) + frame(0x0, QByteArray(kLimit / 2 + 1, 'x'))
            << QByteArrayList {} << 1009 << QByteArray();
        QTest::newRow("the server closes") << frame(0x1, "last") + frame(0x8, closePayload(1000, "bye")) << QByteArrayList {"last"} << 1000 << QByteArray();
        QTest::newRow("a code for applications is answered with itself")
            << frame(0x8, closePayload(4000, "app")) << QByteArrayList {} << 4000 << QByteArray();
        // Codes that no endpoint may send are a protocol error, not echoed.
        for (const quint16 code : {0, 999, 1004, 1005, 1006, 1016, 1100, 2000, 2999, 5000})
            QTest::addRow("the forbidden close code %d", int(code)) << frame(0x8, closePayload(code)) << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a close of one byte") << frame(0x8, "\x03") << QByteArrayList {} << 1002 << QByteArray();
        QTest::newRow("a close reason that is not UTF-8") << frame(0x8, closePayload(1000, "\xc3\x28")) << QByteArrayList {} << 1007 << QByteArray();
        // Nothing after the peer's close is delivered or answered.
        QTest::newRow("data and a ping after the server's close")
            << frame(0x1, "last") + frame(0x8, closePayload(1000, "bye")) + frame(0x1, "after") + frame(0x9, "late")
            << QByteArrayList {"last"} << 1000 << QByteArray();
        // Pings that wait together are answered once, with the latest (its room in the socket
        // is there: the one pong goes at once).
        QTest::newRow("pings answered, the last before a close") << frame(0x9, "one") + frame(0x8, closePayload(1000, "bye"))
                                                                 << QByteArrayList {} << 1000 << QByteArray("one");
    }

    void framesAsTheyCome()
    {
        QFETCH(QByteArray, after);
        QFETCH(QByteArrayList, texts);
        QFETCH(int, closeCode);
        QFETCH(QByteArray, pong);

        HandServer server;
        server.after = after;
        WebSocketClient client(kLimit);
        Heard heard(client);
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.connected, 1);
        QTRY_VERIFY(heard.messages.size() >= texts.size());
        if (closeCode)
            QTRY_COMPARE(heard.disconnected, 1);
        else
            QTest::qWait(100);

        QByteArrayList got;
        for (const auto &[bytes, binary] : heard.messages)
            got << (binary ? "b:" + bytes : bytes);
        QCOMPARE(got, texts);
        QTRY_VERIFY(!closeCode || server.clientGone);
        QByteArrayList pongs;
        for (const auto &[opcode, payload] : server.clientFrames())
            if (opcode == 0xA)
                pongs << payload;
        QCOMPARE(server.closeCodes(), closeCode ? QList<int> {closeCode} : QList<int> {});
        QCOMPARE(pongs, pong.isEmpty() ? QByteArrayList {} : QByteArrayList {pong});
        if (closeCode == 1000) {
            QCOMPARE(int(client.closeCode()), 1000);
            QCOMPARE(client.closeReason(), QStringLiteral("bye"));
        }
        if (closeCode)
            QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
    }

    // An owner that checks the texts itself gets them unchecked, and refusing one ends the
    // socket at once, with 1007, telling it only from the event loop.
    void aTextTheOwnerChecksIsRefusedByIt()
    {
        HandServer server;
        server.after = frame(0x1, "ok") + frame(0x1, "\xc3\x28") + frame(0x1, "after");
        WebSocketClient client(kLimit);
        client.leaveTextCheckToOwner();
        Heard heard(client);
        int disconnectedInside = -1;
        QObject::connect(&client, &WebSocketClient::messageReceived, &client, [&](const QByteArray &bytes, bool) {
            if (QByteArrayView(bytes).isValidUtf8())
                return;
            client.refuseText();
            disconnectedInside = heard.disconnected;
        });
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.disconnected, 1);
        QCOMPARE(disconnectedInside, 0);
        QCOMPARE(heard.messages.size(), 2);
        QCOMPARE(heard.messages.at(0).first, QByteArray("ok"));
        QCOMPARE(client.state(), QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(server.clientGone);
        QCOMPARE(server.closeCodes(), QList<int> {1007});
    }

    // The service connection checks its texts on its reader's thread: one that is not UTF-8
    // ends the connection with 1007, and nothing the service sent after it is delivered.
    void aServiceTextThatIsNotUtf8EndsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("not UTF-8") << QByteArray("\xc3\x28");
        QTest::newRow("a lone continuation byte inside a frame") << test::jq("{'type':'session.removed','sessionId':'\x80'}");
    }

    void aServiceTextThatIsNotUtf8EndsTheConnection()
    {
        QFETCH(QByteArray, bad);
        HandServer server;
        const auto removed = [](const char *id) { return test::jq("{'type':'session.removed','sessionId':'%1'}").replace("%1", id); };
        server.after = frame(0x1, test::jq("{'type':'welcome','protocol':1,'daemon':{'id':'u','name':'U','version':'0.1.10'}}"))
                       + frame(0x1, removed("before")) + frame(0x1, bad) + frame(0x1, removed("after"));
        DaemonConnection connection({ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), server.port()})},
                                    QStringLiteral("test-token"), test::testClient(), test::firstAttemptTimings());
        test::EventLog log(&connection);
        connection.start();
        QTRY_VERIFY(server.clientGone);
        QTRY_VERIFY(connection.state().kind == DaemonConnection::State::Kind::reconnecting);
        QTest::qWait(100);
        QCOMPARE(log.removedSessions(), QStringList {QStringLiteral("before")});
        QCOMPARE(log.frames<DaemonFrame::Welcome>(), 1);
        QCOMPARE(server.closeCodes(), QList<int> {1007});
    }

    // A frame past the limit is refused at its header: its payload is never read.
    void aHugeFrameIsRefusedAtItsHeader()
    {
        HandServer server;
        QByteArray header("\x82\x7f", 2);
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((qint64(1) << 32 >> shift) & 0xff));
        server.after = header;
        qint64 written = 0;
        server.onUpgraded = [&](QTcpSocket *s) {
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [&, s] {
                while (!server.clientGone && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 1 << 20 && written < qint64(256) << 20) {
                    s->write(QByteArray(1 << 18, 'x'));
                    written += 1 << 18;
                }
            });
        };
        WebSocketClient client(kLimit);
        Heard heard(client);
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.disconnected, 1);
        QTRY_VERIFY(server.clientGone);
        QVERIFY2(written < 32 << 20, qPrintable(QString::number(written)));
        QCOMPARE(int(client.closeCode()), 1009);
        QVERIFY(heard.messages.isEmpty());
    }

    void upgradesThatFail_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");

        QTest::newRow("refused with 401") << QByteArray("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n") << 401;
        QTest::newRow("a wrong accept key") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                                          "Sec-WebSocket-Accept: bm90IGl0\r\n\r\n") << 0;
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << 0;
        QTest::newRow("endless headers") << QByteArray("HTTP/1.1 101 Switching Protocols\r\n") + QByteArray(20000, 'h') + "\r\n\r\n" << 0;
        // A sound upgrade but for a subprotocol the request never named.
        QTest::newRow("a subprotocol that was not asked for")
            << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Accept: {accept}\r\nSec-WebSocket-Protocol: chat\r\n\r\n") << 0;
    }

    void upgradesThatFail()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);

        HandServer server;
        server.answer = [answer](const QByteArray &key) { return QByteArray(answer).replace("{accept}", acceptFor(key)); };
        WebSocketClient client(kLimit);
        Heard heard(client);
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.errors, 1);
        QCOMPARE(heard.disconnected, 1);
        QCOMPARE(heard.connected, 0);
        QCOMPARE(client.handshakeStatus().value_or(0), status);
        QVERIFY(!client.errorString().isEmpty());
        QCOMPARE(client.sendTextMessage(QByteArrayView("x")), qint64(-1));
    }

    // A subprotocol the request asked for is taken when the server names it.
    void aSubprotocolAskedForIsTaken()
    {
        HandServer server;
        server.answer = [](const QByteArray &key) {
            return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + acceptFor(key)
                + "\r\nSec-WebSocket-Protocol: chat\r\n\r\n";
        };
        WebSocketClient client(kLimit);
        Heard heard(client);
        QNetworkRequest request = requestFor(server.port());
        request.setRawHeader("Sec-WebSocket-Protocol", "superchat, chat");
        client.open(request);
        QTRY_COMPARE(heard.connected, 1);
        QCOMPARE(heard.errors, 0);
    }

    // What the kernel holds for the connected socket: no delay for small writes (a typed key),
    // keep-alive, and a receive buffer of a fixed size rather than one Linux grows to tens of
    // MiB ahead of the next message.
    void theSocketsOptionsReachTheKernel()
    {
        HandServer server;
        WebSocketClient client(kLimit);
        Heard heard(client);
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.connected, 1);
        const int fd = socketOnPort(server.socket()->peerPort());
        QVERIFY(fd >= 0);
        QCOMPARE(intOption(fd, IPPROTO_TCP, TCP_NODELAY), 1);
        QCOMPARE(intOption(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
        // Linux doubles what is asked for, for its own bookkeeping.
        QCOMPARE(intOption(fd, SOL_SOCKET, SO_RCVBUF), int(2 * WebSocketClient::kKernelReadBytes));
    }

    // The request carries its headers; one with a line break in it never goes out.
    void theRequestsHeaders()
    {
        {
            HandServer server;
            WebSocketClient client(kLimit);
            Heard heard(client);
            QNetworkRequest request = requestFor(server.port());
            request.setRawHeader("Authorization", "Bearer abc");
            client.open(request);
            QTRY_COMPARE(heard.connected, 1);
            QVERIFY(server.request.startsWith("GET /ws?x=1 HTTP/1.1\r\n"));
            QVERIFY(server.request.contains(QByteArray("\r\nHost: 127.0.0.1:") + QByteArray::number(server.port()) + "\r\n"));
            QVERIFY(server.request.contains("\r\nAuthorization: Bearer abc\r\n"));
            QVERIFY(server.request.contains("\r\nSec-WebSocket-Version: 13\r\n"));
            QCOMPARE(client.sendTextMessage(QByteArrayView("hi")), qint64(2));
            QTRY_COMPARE(server.clientFrames().size(), 1);
            QCOMPARE(server.clientFrames().first(), (QPair<int, QByteArray>(0x1, "hi")));
        }
        HandServer server;
        WebSocketClient client(kLimit);
        Heard heard(client);
        QNetworkRequest request = requestFor(server.port());
        request.setRawHeader("Authorization", "Bearer abc\r\nX-Injected: 1");
        client.open(request);
        QTRY_COMPARE(heard.errors, 1);
        QTest::qWait(100);
        QVERIFY(!server.request.contains("X-Injected"));
    }

    // While paused the client takes nothing more: the server's writes back up into its own
    // buffer and this process holds little of what was sent. Resumed, every message comes,
    // in order.
    void aPausedReaderHoldsTheSenderBack()
    {
        constexpr int kMessages = 1024;
        constexpr qsizetype kSize = 64 * 1024;
        HandServer server;
        int written = 0;
        server.onUpgraded = [&](QTcpSocket *s) {
            auto pump = [&, s] {
                while (written < kMessages && s->bytesToWrite() < 4 << 20) {
                    QByteArray payload(kSize, char('a' + written % 26));
                    payload.replace(0, 8, QByteArray::number(written).rightJustified(8, '0'));
                    s->write(frame(0x2, payload));
                    ++written;
                }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
            pump();
        };
        WebSocketClient client(kLimit);
        Heard heard(client);
        QObject::connect(&client, &WebSocketClient::messageReceived, &client, [&client] { client.setReadPaused(true); });
        const qint64 before = residentKiB();
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.messages.size(), 1);
        QTest::qWait(1000);
        QCOMPARE(heard.messages.size(), 1);
        QVERIFY(client.isReadPaused());
        // The sender is held: what it wrote is stuck in its own buffer, not read here.
        QVERIFY2(server.socket()->bytesToWrite() > 0, "the server's writes all went through");
        QVERIFY2(residentKiB() - before < 16 * 1024, qPrintable(QString::number(residentKiB() - before)));

        QObject::disconnect(&client, &WebSocketClient::messageReceived, &client, nullptr);
        QObject::connect(&client, &WebSocketClient::messageReceived, &client,
                         [&heard](const QByteArray &bytes, bool binary) { heard.messages.append({bytes, binary}); });
        client.setReadPaused(false);
        QTRY_COMPARE_WITH_TIMEOUT(heard.messages.size(), kMessages, 20000);
        for (int i = 0; i < kMessages; ++i)
            QCOMPARE(heard.messages[i].first.left(8), QByteArray::number(i).rightJustified(8, '0'));
    }

    // A server that pings as fast as its socket takes them and never reads what it is sent:
    // the client's unread pongs hold its reading, so the server's own writes back up, and what
    // waits to be written here stays within the bound. Once the server reads again, the last
    // pong answers the last ping.
    void aPeerThatPingsAndNeverReadsIsHeldBack_data()
    {
        QTest::addColumn<int>("payloadBytes");
        QTest::addColumn<bool>("answering"); // the client also sends a message for each it gets

        QTest::newRow("pings of 125 bytes") << 125 << false;
        QTest::newRow("empty pings") << 0 << false;
        QTest::newRow("pings between messages the client answers") << 64 << true;
    }

    void aPeerThatPingsAndNeverReadsIsHeldBack()
    {
        QFETCH(int, payloadBytes);
        QFETCH(bool, answering);

        HandServer server;
        qint64 pings = 0;
        QByteArray lastPing;
        bool pinging = true;
        server.onUpgraded = [&](QTcpSocket *s) {
            server.setReading(false);
            auto pump = [&, s] {
                while (pinging && s->bytesToWrite() < 1 << 20) {
                    lastPing = QByteArray::number(pings).rightJustified(8, '0').leftJustified(payloadBytes, 'p', true);
                    s->write(frame(0x9, lastPing) + (answering ? frame(0x1, "tell") : QByteArray()));
                    ++pings;
                }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, pump);
            pump();
        };
        WebSocketClient client(kLimit);
        Heard heard(client);
        if (answering)
            QObject::connect(&client, &WebSocketClient::messageReceived, &client,
                             [&client] { client.sendTextMessage(QByteArrayView(QByteArray(512, 'a'))); });
        const qint64 before = residentKiB();
        client.open(requestFor(server.port()));
        QTRY_COMPARE(heard.connected, 1);
        qint64 mostWaiting = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 3000) {
            QTest::qWait(50);
            mostWaiting = std::max(mostWaiting, client.bytesToWrite());
        }
        const qint64 grew = residentKiB() - before;
        qInfo("%lld pings sent; at most %lld bytes waited to be written; %lld KiB more resident", pings, mostWaiting, grew);
        // Held back: the server's writes wait in its own buffer, and it sent only what the
        // buffers between the two hold.
        QVERIFY2(server.socket()->bytesToWrite() > 0, "the server's writes all went through");
        QVERIFY2(mostWaiting <= WebSocketClient::kMaxWriteBytes + 64 * 1024, qPrintable(QString::number(mostWaiting)));
        QVERIFY2(grew < 32 * 1024, qPrintable(QString::number(grew)));
        QVERIFY(client.isReadHeld());
        QCOMPARE(heard.disconnected, 0);

        pinging = false;
        server.setReading(true);
        QTRY_VERIFY_WITH_TIMEOUT(!client.isReadHeld() && client.pendingWriteBytes() == 0 && server.socket()->bytesToWrite() == 0, 20000);
        QTest::qWait(200);
        QByteArray lastPong;
        qint64 pongs = 0;
        for (const auto &[opcode, payload] : server.clientFrames())
            if (opcode == 0xA) {
                ++pongs;
                lastPong = payload;
            }
        QVERIFY(pongs > 0 && pongs <= pings);
        QCOMPARE(lastPong, lastPing);
        if (answering)
            QCOMPARE(heard.messages.size(), qsizetype(pings));
        QCOMPARE(heard.disconnected, 0);
    }

    // The server sends more than the client's buffer holds, then ends: each message is still
    // delivered, in order, while the client is paused and after, and the end is told after them.
    void theLastFramesBeforeTheEndAreDelivered_data()
    {
        QTest::addColumn<QByteArray>("end"); // what the server writes last before it ends the stream
        QTest::addColumn<int>("closeCode");  // the close code the client reads, 1006 for none

        QTest::newRow("the stream ends without a close frame") << QByteArray() << 1006;
        QTest::newRow("a close frame, then the end") << frame(0x8, closePayload(1000, "done")) << 1000;
        QTest::newRow("a close frame, a frame after it, then the end")
            << frame(0x8, closePayload(1000, "done")) + frame(0x1, "after the close") << 1000;
    }

    void theLastFramesBeforeTheEndAreDelivered()
    {
        QFETCH(QByteArray, end);
        QFETCH(int, closeCode);
        constexpr int kMessages = 48;
        HandServer server;
        for (int i = 0; i < kMessages; ++i)
            server.after += frame(0x2, QByteArray(64 * 1024, char('a' + i % 26)));
        server.after += frame(0x1, "the last word") + end;
        server.onUpgraded = [](QTcpSocket *s) { s->disconnectFromHost(); };
        WebSocketClient client(kLimit);
        Heard heard(client);
        qsizetype heardAtError = -1;
        qsizetype heardAtEnd = -1;
        QObject::connect(&client, &WebSocketClient::errorOccurred, &client, [&] {
            if (heardAtError < 0)
                heardAtError = heard.messages.size();
        });
        QObject::connect(&client, &WebSocketClient::disconnected, &client, [&] { heardAtEnd = heard.messages.size(); });
        // The owner takes its time over the first message: the rest waits in the buffers.
        QObject::connect(&client, &WebSocketClient::messageReceived, &client, [&client, &heard] {
            if (heard.messages.size() == 1) {
                client.setReadPaused(true);
                QTimer::singleShot(500, &client, [&client] { client.setReadPaused(false); });
            }
        });
        client.open(requestFor(server.port()));
        QTRY_COMPARE_WITH_TIMEOUT(heard.disconnected, 1, 10000);
        QCOMPARE(heard.messages.size(), qsizetype(kMessages + 1));
        QCOMPARE(heard.messages.last().first, QByteArray("the last word"));
        QCOMPARE(heardAtEnd, qsizetype(kMessages + 1));
        QVERIFY2(heardAtError < 0 || heardAtError == kMessages + 1, qPrintable(QString::number(heardAtError)));
        QCOMPARE(int(client.closeCode()), closeCode);
    }
};

QTEST_GUILESS_MAIN(TestWebSocketClient)
#include "test_websocket_client.moc"
