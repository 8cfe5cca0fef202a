// The sealed channel against an independent implementation of the service's side
// (tests/peers/e2e_peer.py, Python's cryptography package) over a real loopback WebSocket.

#include "Connection/E2ESession.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <deque>

using namespace quorvel;
using Failure = E2ESession::Failure;

// One peer process serves all tests, while init() gives each test its own connection and an empty
// inbox. A test therefore makes its own handshake and starts with both counters at 0.
class E2EPeerTest : public QObject {
    Q_OBJECT

private:
    QProcess m_peer;
    quint16 m_port = 0;
    QString m_daemonKey;
    QWebSocket *m_socket = nullptr;
    // Messages wait here in order of arrival. One request can bring several answers, as
    // "misbehave" does with three, and they may arrive before the test asks for the second.
    std::deque<QString> m_inbox;

    // The peer announces itself with one line of JSON on its standard output, holding the port it
    // listens on and its public key. Returns false if that line does not come or lacks either
    // value.
    bool startPeer()
    {
        m_peer.setProgram(QStringLiteral("/usr/bin/python3"));
        m_peer.setArguments({QStringLiteral(QUORVEL_SOURCE_DIR "/tests/peers/e2e_peer.py")});
        // Standard error goes straight to the console, so that only the announcement is read from
        // the process.
        m_peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_peer.start();
        if (!m_peer.waitForStarted(10000))
            return false;
        if (!m_peer.canReadLine() && !m_peer.waitForReadyRead(20000))
            return false;
        // A read may bring part of a line only, so waiting goes on until a whole one is there.
        // Each wait has its own 20 seconds.
        while (!m_peer.canReadLine())
            if (!m_peer.waitForReadyRead(20000))
                return false;
        const QJsonObject ready = QJsonDocument::fromJson(m_peer.readLine()).object();
        m_port = quint16(ready.value(QLatin1String("port")).toInt());
        m_daemonKey = ready.value(QLatin1String("key")).toString();
        // A line that is not JSON ends here too: it reads as an empty object, with port 0 and no
        // key.
        return m_port != 0 && !m_daemonKey.isEmpty();
    }

    // Returns the oldest unread message, or an empty string after 10 seconds or once the
    // connection is gone. Messages that came before a disconnect are still handed out. The wait
    // runs the event loop, without which the socket would deliver nothing.
    QString next()
    {
        if (m_inbox.empty() && !QTest::qWaitFor([&] { return !m_inbox.empty() || m_socket->state() != QAbstractSocket::ConnectedState; }, 10000))
            return {};
        if (m_inbox.empty())
            return {};
        QString text = m_inbox.front();
        m_inbox.pop_front();
        return text;
    }

    // Opening successfully moves the session's received counter on by one. A message that does not
    // open gives an empty object, so the caller's comparison of "type" or "n" fails instead of an
    // exception being thrown.
    QJsonObject openNext(E2ESession &session)
    {
        const auto opened = session.open(next());
        if (!std::holds_alternative<QString>(opened))
            return {};
        return QJsonDocument::fromJson(std::get<QString>(opened).toUtf8()).object();
    }

    // Each call uses up one value of the session's send counter, so every frame sealed from the
    // real session must also reach the peer, in order. A sealing error makes std::get throw.
    QString sealFrame(E2ESession &session, const QByteArray &json)
    {
        auto r = session.seal(QByteArrayView(json));
        return std::get<QString>(r);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(startPeer(), "the Python peer did not start");
    }

    void cleanupTestCase()
    {
        // Skipped when the peer never started or has already exited. Otherwise it gets 5 seconds
        // to end by itself before it is killed.
        if (m_peer.state() != QProcess::NotRunning) {
            m_peer.closeWriteChannel();
            m_peer.terminate();
            if (!m_peer.waitForFinished(5000)) {
                m_peer.kill();
                m_peer.waitForFinished(5000);
            }
        }
    }

    void init()
    {
        m_inbox.clear();
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &t) { m_inbox.push_back(t); });
        // The spy has to exist before open(), or a quick connection could be missed.
        QSignalSpy connected(m_socket, &QWebSocket::connected);
        m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(m_port)));
        QVERIFY(connected.wait(10000));
    }

    void cleanup()
    {
        m_socket->close();
        // Deleted at once and not through deleteLater(), so no late message of this test can reach
        // the inbox of the next.
        delete m_socket;
        m_socket = nullptr;
    }

    void sealedExchange()
    {
        auto handshake = E2ESession::Handshake::make(m_daemonKey);
        QVERIFY(handshake);
        m_socket->sendTextMessage(handshake->hello());
        const QString answer = next();
        QVERIFY2(!answer.isEmpty(), "the peer did not answer the hello");
        auto accepted = handshake->acceptHello(answer);
        QVERIFY(std::holds_alternative<E2ESession>(accepted));
        E2ESession session = std::get<E2ESession>(accepted);

        // Three frames each way.
        QString lastSent;
        // Counting starts at 1 so that n equals the number of messages the peer has opened, which
        // it reports as "received".
        for (int n = 1; n <= 3; ++n) {
            const QByteArray frame = test::jq("{'n':") + QByteArray::number(n) + test::jq(",'text':'gr\u00fc\u00dfe / \U0001F600','type':'echo'}");
            lastSent = sealFrame(session, frame);
            m_socket->sendTextMessage(lastSent);
            const QJsonObject reply = openNext(session);
            QCOMPARE(reply.value(QLatin1String("type")).toString(), QStringLiteral("echoed"));
            QCOMPARE(reply.value(QLatin1String("n")).toInt(), n);
            QCOMPARE(reply.value(QLatin1String("received")).toInt(), n);
            // "text" in the reply is the whole JSON frame as the peer opened it, not the frame's
            // own "text" value. Its umlauts and emoji check that UTF-8 survives both directions.
            QCOMPARE(reply.value(QLatin1String("text")).toString(), QString::fromUtf8(frame));
        }
        QCOMPARE(session.sent(), quint64(3));
        QCOMPARE(session.received(), quint64(3));

        // The peer refuses a replayed message and a tampered one, and its counter stays.
        m_socket->sendTextMessage(lastSent);
        // The refusal is itself a sealed message, so this side's received counter goes to 4 while
        // the peer's stays at 3.
        QJsonObject reply = openNext(session);
        QCOMPARE(reply.value(QLatin1String("type")).toString(), QStringLiteral("refused"));
        QCOMPARE(reply.value(QLatin1String("received")).toInt(), 3);

        // An altered copy in transit, sealed from a copy of the session so that this side's
        // counter stays in step with the peer's.
        E2ESession copy = session;
        // The copy seals with counter 3, the very value the session will use next, and is then
        // dropped. Sealed from the session itself, the refused message would leave this side at 4
        // with the peer still expecting 3.
        QByteArray bytes = QByteArray::fromBase64(sealFrame(copy, test::jq("{'n':9,'type':'echo'}")).toLatin1());
        // The change is made in the decoded bytes, so the text sent is still valid base64 and the
        // refusal must come from the tag check.
        bytes[1] = char(bytes[1] ^ 0x20);
        m_socket->sendTextMessage(QString::fromLatin1(bytes.toBase64()));
        reply = openNext(session);
        QCOMPARE(reply.value(QLatin1String("type")).toString(), QStringLiteral("refused"));
        QCOMPARE(reply.value(QLatin1String("received")).toInt(), 3);

        // This side refuses the peer's replay and its tampered message, then opens the next.
        m_socket->sendTextMessage(sealFrame(session, test::jq("{'type':'misbehave'}")));
        // This is 5 by now: three echoes and two refusals.
        const quint64 before = session.received();
        QCOMPARE(std::get<Failure>(session.open(next())), Failure::openFailed);
        QCOMPARE(session.received(), before);
        QCOMPARE(std::get<Failure>(session.open(next())), Failure::openFailed);
        QCOMPARE(session.received(), before);
        // This opens only because the two failed attempts left the counter where it was.
        reply = openNext(session);
        QCOMPARE(reply.value(QLatin1String("type")).toString(), QStringLiteral("after"));
        QCOMPARE(session.received(), before + 1);

        // And the channel goes on in both directions.
        m_socket->sendTextMessage(sealFrame(session, test::jq("{'n':4,'type':'echo'}")));
        reply = openNext(session);
        QCOMPARE(reply.value(QLatin1String("n")).toInt(), 4);
        // The peer has opened the three echoes, the "misbehave" request and this frame; the two it
        // refused are not counted.
        QCOMPARE(reply.value(QLatin1String("received")).toInt(), 5);
    }

    void wrongServiceKeyFails()
    {
        // A handshake made with some other service's key derives other keys: the peer's first
        // sealed message does not open here, and ours is refused there.
        const QByteArray otherKey = *crypto::x25519PublicKey(crypto::x25519GeneratePrivateKey());
        // make() can judge only the form of the key: 32 bytes in base64 are accepted, whoever owns
        // them.
        auto handshake = E2ESession::Handshake::make(QString::fromLatin1(otherKey.toBase64()));
        QVERIFY(handshake);
        m_socket->sendTextMessage(handshake->hello());
        auto accepted = handshake->acceptHello(next());
        QVERIFY(std::holds_alternative<E2ESession>(accepted)); // nothing shows yet...
        E2ESession session = std::get<E2ESession>(accepted);
        m_socket->sendTextMessage(sealFrame(session, test::jq("{'n':1,'type':'echo'}")));
        QCOMPARE(std::get<Failure>(session.open(next())), Failure::openFailed); // ...until here
    }

    void everyHelloIsFresh()
    {
        auto a = E2ESession::Handshake::make(m_daemonKey);
        auto b = E2ESession::Handshake::make(m_daemonKey);
        QVERIFY(a && b);
        // Both use the same service key, so the difference can come only from the ephemeral key
        // each handshake draws.
        QVERIFY(a->hello() != b->hello());
    }
};

QTEST_GUILESS_MAIN(E2EPeerTest)
#include "test_e2e_peer.moc"
