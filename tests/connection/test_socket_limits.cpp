// Frames larger than a socket takes, from a peer the test starts: a loopback server that
// completes the WebSocket upgrade by hand and then announces a 1 GiB frame and keeps sending
// its payload. The service connection and a pairing socket close at the frame's header, and
// the process never holds more than a little of what was sent.

#include "EventLog.h"
#include "TestSupport.h"
#include "tests/localsvc/Await.h"

#include "Connection/DaemonConnection.h"
#include "Connection/Pairing.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Peak resident memory of this process so far, in KiB (VmHWM of /proc/self/status).
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression line(QStringLiteral("^VmHWM:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Answers the upgrade of the first connection, then writes a binary frame header announcing
// 1 GiB and streams its payload in 1 MiB pieces, never more than 2 MiB waiting in its own
// buffer, until the client goes or `cap` bytes of payload were sent.
class HugeFrameServer {
public:
    static constexpr qint64 kAnnounced = qint64(1) << 30;

    explicit HugeFrameServer(qint64 cap) : m_cap(cap)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                if (m_socket) {
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                m_socket = s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this] { read(); });
                QObject::connect(s, &QTcpSocket::bytesWritten, s, [this] { pump(); });
                QObject::connect(s, &QTcpSocket::disconnected, s, [this] { m_clientGone = true; });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool upgraded() const { return m_upgraded; }
    bool clientGone() const { return m_clientGone; }
    bool sentAll() const { return m_sent >= m_cap; }
    qint64 sent() const { return m_sent; }

private:
    void read()
    {
        m_request += m_socket->readAll();
        if (m_upgraded || !m_request.contains("\r\n\r\n"))
            return;
        static const QRegularExpression keyLine(QStringLiteral("Sec-WebSocket-Key:\\s*(\\S+)"), QRegularExpression::CaseInsensitiveOption);
        const QByteArray key = keyLine.match(QString::fromLatin1(m_request)).captured(1).toLatin1();
        const QByteArray accept = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
        m_socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept
                        + "\r\n\r\n");
        // FIN, binary; unmasked; length 127: a 64-bit length follows, big-endian.
        QByteArray header("\x82\x7f", 2);
        for (int shift = 56; shift >= 0; shift -= 8)
            header.append(char((kAnnounced >> shift) & 0xff));
        m_socket->write(header);
        m_upgraded = true;
        pump();
    }

    void pump()
    {
        static const QByteArray piece(1024 * 1024, 'x');
        while (m_upgraded && !m_clientGone && m_sent < m_cap && m_socket->state() == QAbstractSocket::ConnectedState
               && m_socket->bytesToWrite() < 2 * piece.size()) {
            m_socket->write(piece);
            m_sent += piece.size();
        }
    }

    qint64 m_cap;
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_request;
    bool m_upgraded = false;
    bool m_clientGone = false;
    qint64 m_sent = 0;
};

constexpr qint64 kLimitKiB = 100 * 1024;
// What the server may send in all; a client that buffered the frame would pass the memory
// limit well before this.
constexpr qint64 kServerCap = qint64(400) << 20;

} // namespace

class TestSocketLimits : public QObject {
    Q_OBJECT

private slots:
    void serviceConnectionClosesAtAHugeFrameHeader()
    {
        HugeFrameServer server(kServerCap);
        DaemonConnection connection({ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), server.port()})},
                                    QStringLiteral("test-token"), testClient(), firstAttemptTimings());
        connection.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.clientGone() || server.sentAll(), 60000);
        QVERIFY(server.upgraded());
        QVERIFY2(server.clientGone(), "the connection kept reading the frame");
        QVERIFY2(server.sent() < DaemonConnection::kMaxMessageBytes * 8, QByteArray::number(server.sent()).constData());
        QVERIFY(connection.state().kind != DaemonConnection::State::Kind::connected);
        const qint64 peak = peakResidentKiB();
        QVERIFY2(peak > 0 && peak < kLimitKiB, QByteArray::number(peak).constData());
        connection.close();
    }

    void pairingSocketClosesAtAHugeFrameHeader()
    {
        HugeFrameServer server(kServerCap);
        using namespace SealedPairingClient;
        const QString key = QString::fromLatin1(QByteArray(32, '\x09').toBase64());
        try {
            test::await(SealedPairingClient::pair(Credential::code(QStringLiteral("123456")),
                                                  Route::lan(Endpoint {QStringLiteral("127.0.0.1"), server.port()}), key, testClient(),
                                                  std::chrono::seconds(60)));
            QFAIL("paired");
        } catch (const PairingClient::Failure &f) {
            QCOMPARE(f.kind(), PairingClient::Failure::Kind::unreachable);
            QVERIFY(!f.reason().isEmpty());
        }
        QVERIFY(server.upgraded());
        QTRY_VERIFY_WITH_TIMEOUT(server.clientGone() || server.sentAll(), 60000);
        QVERIFY2(server.clientGone(), "the pairing socket kept reading the frame");
        QVERIFY2(server.sent() < DaemonConnection::kMaxMessageBytes * 8, QByteArray::number(server.sent()).constData());
        const qint64 peak = peakResidentKiB();
        QVERIFY2(peak > 0 && peak < kLimitKiB, QByteArray::number(peak).constData());
    }
};

QTEST_GUILESS_MAIN(TestSocketLimits)
#include "test_socket_limits.moc"
