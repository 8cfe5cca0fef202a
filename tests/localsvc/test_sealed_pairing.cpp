// The sealed first exchange of pairing against a loopback WebSocket service that plays the
// service's side of the end-to-end channel, answering as each case needs.

#include "Connection/Crypto.h"
#include "Connection/E2ESession.h"
#include "Connection/Pairing.h"
#include "Connection/RelayAccess.h"

#include "Await.h"
#include "LoopbackHttp.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <functional>

using namespace quorvel;
using quorvel::test::jq;
using quorvel::test::LoopbackHttp;
using Failure = PairingClient::Failure;
using Credential = SealedPairingClient::Credential;
using Route = SealedPairingClient::Route;

namespace {

// Standard base64 with padding, so a 32-byte key becomes 44 characters. The result is plain ASCII,
// which is why Latin-1 loses nothing.
QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The service's side: a static identity, and for each socket the answer to the client's
// hello, then one scripted reply per sealed frame received.
class ServicePeer {
public:
    // What to send back for the client's first (plain) message; empty means a proper hello.
    QByteArray firstAnswer;
    // Sealed texts to send after the pair frame arrived, in order (each sealed in turn).
    QList<QByteArray> sealedAnswers;
    // A text to send unsealed after the pair frame arrived.
    QByteArray plainAfterPair;
    // Checked before anything else in received(), so even the hello goes unanswered and the
    // attempt can end only on the client's side.
    bool silent = false;

    // What the client's sealed frame opened to. It stays an empty object until a frame has been
    // opened, so a failed handshake shows up as missing fields.
    QJsonObject pairFrame;
    // -1 until a socket has closed. The value arrives through the event loop, often after the
    // attempt has returned, so tests wait for it with QTRY_COMPARE.
    int closeCode = -1;
    // Counted when a socket is accepted, before any text is read, so zero means that no client
    // completed a WebSocket handshake.
    int connections = 0;

    // Members are initialised in the order they are declared, and staticPublic is computed from
    // staticPrivate, so these two lines must keep their order. Each peer gets a fresh pair.
    QByteArray staticPrivate = crypto::x25519GeneratePrivateKey();
    QByteArray staticPublic = *crypto::x25519PublicKey(staticPrivate);

    ServicePeer() : m_server("peer", QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, so tests must ask port() for it and can run
        // beside other programs.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting sockets, so the loop takes them until none
            // is left.
            while (QWebSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                // The server owns the sockets, so they are deleted with it when the peer goes out
                // of scope.
                s->setParent(&m_server);
                QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, s](const QString &t) { received(s, t); });
                // For a close that the client started this is the code the client sent, which lets
                // tests tell a normal end (1000) from a time-out (1001).
                QObject::connect(s, &QWebSocket::disconnected, s, [this, s] { closeCode = s->closeCode(); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QString key() const { return b64(staticPublic); }
    Route route() const { return Route::lan(Endpoint {"127.0.0.1", port()}); }

    // A paired answer carrying the given key (absent: none).
    static QByteArray paired(const std::optional<QString> &key)
    {
        // The key is added only when one is given. A missing field and a wrong value are separate
        // cases for the client, and the tests need both.
        QJsonObject daemon {{"id", "svc-1"}, {"name", "Studio"}, {"version", "0.1.12"}};
        if (key)
            daemon.insert("key", *key);
        return QJsonDocument(QJsonObject {{"type", "paired"}, {"token", "tok-1"}, {"daemon", daemon}}).toJson(QJsonDocument::Compact);
    }

private:
    // Works in two steps, chosen by whether m_session exists: the first text is taken as the
    // hello, and a text after that as a sealed frame. The session belongs to the peer and not to a
    // socket, so use a new ServicePeer for each attempt that gets past the hello.
    void received(QWebSocket *s, const QString &text)
    {
        if (silent)
            return;
        if (!m_session) {
            // A scripted answer returns before any session is made, so the peer stays in the hello
            // step.
            if (!firstAnswer.isEmpty()) {
                s->sendTextMessage(QString::fromUtf8(firstAnswer));
                return;
            }
            const QJsonObject hello = QJsonDocument::fromJson(text.toUtf8()).object();
            const QByteArray clientEphemeral = QByteArray::fromBase64(hello.value("e").toString().toLatin1());
            const QByteArray ephemeral = crypto::x25519GeneratePrivateKey();
            const QByteArray ephemeralPublic = *crypto::x25519PublicKey(ephemeral);
            // Two shared secrets are mixed. The one with the static key can be computed on this
            // side only with staticPrivate, which ties the session to the key the client expects;
            // the one with the ephemeral key is new for each exchange. The client reaches the same
            // two values from its own ephemeral private key and the two public keys.
            const auto withStatic = crypto::x25519(staticPrivate, clientEphemeral);
            const auto withEphemeral = crypto::x25519(ephemeral, clientEphemeral);
            // Both sides must join the three public keys in this same order, as they must the two
            // secrets below. Another order derives other keys, and then neither side can open the
            // other's frames.
            const QByteArray salt = clientEphemeral + staticPublic + ephemeralPublic;
            // One derivation gives 64 bytes, cut into two keys of 32, one for each direction.
            const auto keys = crypto::hkdfSha256(*withStatic + *withEphemeral, salt, QByteArrayView(kE2EInfoLabel), 64);
            // The service seals with the second half and opens with the first.
            m_session.emplace(keys->sliced(32, 32), keys->first(32));
            // The hello goes out unsealed because the client needs this ephemeral key before it
            // can derive anything.
            s->sendTextMessage(QString::fromUtf8(jq("{'e':'") + b64(ephemeralPublic).toLatin1() + jq("','e2e':1}")));
            return;
        }
        // The result is a variant, and only a text that opened holds a QString. Otherwise
        // pairFrame keeps its earlier value, while the scripted answers below are still sent.
        auto opened = m_session->open(text);
        if (auto *plain = std::get_if<QString>(&opened))
            pairFrame = QJsonDocument::fromJson(plain->toUtf8()).object();
        // The unsealed text goes out ahead of the sealed ones, so a test that sets both has the
        // client meet the plain text first.
        if (!plainAfterPair.isEmpty())
            s->sendTextMessage(QString::fromUtf8(plainAfterPair));
        for (const QByteArray &answer : std::as_const(sealedAnswers))
            s->sendTextMessage(std::get<QString>(m_session->seal(QByteArrayView(answer))));
    }

    QWebSocketServer m_server;
    // Empty until the hello has been answered; its presence tells received() how to read the next
    // text.
    std::optional<E2ESession> m_session;
};

// Runs one pairing to its end and gives back either outcome as a value, so a test can inspect a
// failure without its own try block. The peer lives on this same thread and can answer only while
// the wait lets events run.
std::variant<PairResponse, Failure> attempt(Credential credential, Route route, QString key,
                                            std::chrono::milliseconds limit = SealedPairingClient::kTimeLimit)
{
    try {
        return quorvel::test::await(SealedPairingClient::pair(std::move(credential), std::move(route), std::move(key),
                                                              ClientInfo {"Quorvel for Linux", "linux", "1.2.3"}, limit));
    } catch (const Failure &f) {
        // Only Failure is turned into a value. An exception of another type passes through to the
        // test.
        return f;
    }
}

// Unwraps the expected failure. A pairing that succeeded becomes a failure with the reason "(it
// paired)", so a comparison reports that text instead of std::get throwing.
Failure failure(const std::variant<PairResponse, Failure> &result)
{
    if (const auto *f = std::get_if<Failure>(&result))
        return *f;
    return Failure::unreachable("(it paired)");
}

// Has the 32 bytes a key needs but is not the peer's, so where it is refused the cause is the
// mismatch and not the length.
const QByteArray kOtherKey = QByteArray(32, '\x07');

} // namespace

// Cases that need a service build their own ServicePeer or LoopbackHttp, run an attempt, then
// check both the outcome and what the service saw. A slot ending in _data supplies the rows for
// the slot of the same name without it.
class TestSealedPairing : public QObject {
    Q_OBJECT
private slots:
    void pairsWithSecret()
    {
        ServicePeer peer;
        // The pong comes before the real answer, so the client has to pass over a frame that does
        // not settle the pairing and keep waiting.
        peer.sealedAnswers = {jq("{'type':'pong','t':1}"), ServicePeer::paired(peer.key())};
        const auto result = attempt(Credential::secret("abcdefghijklmnopqrstuv"), peer.route(), peer.key());
        // Must come before std::get, which throws if the variant holds a Failure.
        QVERIFY(std::holds_alternative<PairResponse>(result));
        const PairResponse response = std::get<PairResponse>(result);
        QCOMPARE(response.token, QString("tok-1"));
        QCOMPARE(response.daemon.id, QString("svc-1"));

        // The pair frame the service opened: protocol 1, the secret and no code, the client.
        QCOMPARE(peer.pairFrame.value("type").toString(), QString("pair"));
        QCOMPARE(peer.pairFrame.value("protocol").toInt(), 1);
        QCOMPARE(peer.pairFrame.value("secret").toString(), QString("abcdefghijklmnopqrstuv"));
        QVERIFY(!peer.pairFrame.contains("code"));
        QCOMPARE(peer.pairFrame.value("client").toObject(),
                 QJsonDocument::fromJson(jq("{'name':'Quorvel for Linux','platform':'linux','version':'1.2.3'}")).object());
        // The client closes normally once it has its answer. The close reaches the peer later than
        // the result reaches the test, hence the wait.
        QTRY_COMPARE(peer.closeCode, 1000);
    }

    void pairsWithCode()
    {
        ServicePeer peer;
        peer.sealedAnswers = {ServicePeer::paired(peer.key())};
        QVERIFY(std::holds_alternative<PairResponse>(attempt(Credential::code("123456"), peer.route(), peer.key())));
        QCOMPARE(peer.pairFrame.value("code").toString(), QString("123456"));
        // The two credentials exclude each other on the wire: the one not used is left out, not
        // sent empty.
        QVERIFY(!peer.pairFrame.contains("secret"));
    }

    // Each row is one sealed answer after a correct handshake, so the kind of failure comes from
    // the answer alone.
    void sealedAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("hasPause");

        QTest::newRow("invalid code") << jq("{'type':'error','code':'invalid_code','message':'no'}") << int(Failure::Kind::invalidCode) << false;
        // Shares its error code with the next row. The pausedUntil field is what makes this one
        // paused and the other tooManyAttempts.
        QTest::newRow("paused") << jq("{'type':'error','code':'too_many_attempts','message':'m','pausedUntil':'2030-01-01T00:00:00.000Z'}")
                                << int(Failure::Kind::paused) << true;
        QTest::newRow("too many, no pause") << jq("{'type':'error','code':'too_many_attempts','message':'m'}") << int(Failure::Kind::tooManyAttempts) << false;
        QTest::newRow("unsupported protocol") << jq("{'type':'error','code':'unsupported_protocol','message':'m'}") << int(Failure::Kind::updateNeeded) << false;
        QTest::newRow("unauthorized") << jq("{'type':'error','code':'unauthorized','message':'m'}") << int(Failure::Kind::badResponse) << false;
        // In this row and the next two the service offers a token, yet pairing must fail, because
        // the key inside the answer has to be present, readable and equal to the one the client
        // expected.
        QTest::newRow("paired with another key") << ServicePeer::paired(b64(kOtherKey)) << int(Failure::Kind::keyMismatch) << false;
        QTest::newRow("paired without a key") << ServicePeer::paired(std::nullopt) << int(Failure::Kind::keyMismatch) << false;
        QTest::newRow("paired with a key that is not base64") << ServicePeer::paired(QString("not base64!")) << int(Failure::Kind::keyMismatch) << false;
        // Valid JSON, but an array where a frame must be an object.
        QTest::newRow("not a frame") << QByteArray("[1,2]") << int(Failure::Kind::badResponse) << false;
    }
    void sealedAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, kind);
        QFETCH(bool, hasPause);
        ServicePeer peer;
        peer.sealedAnswers = {answer};
        const Failure f = failure(attempt(Credential::code("123456"), peer.route(), peer.key()));
        QCOMPARE(int(f.kind()), kind);
        if (hasPause)
            QCOMPARE(f.until(), QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
        // Holds for each row: a refusal or a bad answer still ends in a normal close.
        QTRY_COMPARE(peer.closeCode, 1000);
    }

    // Answers sent in place of the service's hello. A well-formed frame with a type, known or not,
    // gives updateNeeded; text that is not JSON, or a hello that does not fit, gives badResponse.
    void firstAnswers_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("kind");
        QTest::newRow("a welcome") << jq("{'type':'welcome','protocol':1,'daemon':{'id':'a','name':'b','version':'1'}}") << int(Failure::Kind::updateNeeded);
        QTest::newRow("an error frame") << jq("{'type':'error','code':'unauthorized','message':'m'}") << int(Failure::Kind::updateNeeded);
        QTest::newRow("an unknown frame") << jq("{'type':'something.new'}") << int(Failure::Kind::updateNeeded);
        QTest::newRow("not JSON") << QByteArray("hello there") << int(Failure::Kind::badResponse);
        QTest::newRow("hello of version 2") << jq("{'e':'AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=','e2e':2}") << int(Failure::Kind::badResponse);
        // Four base64 characters hold three bytes, far short of the 32 a key needs, while the
        // version is the right one.
        QTest::newRow("hello with a short key") << jq("{'e':'AAEC','e2e':1}") << int(Failure::Kind::badResponse);
    }
    void firstAnswers()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, kind);
        ServicePeer peer;
        peer.firstAnswer = first;
        QCOMPARE(int(failure(attempt(Credential::code("123456"), peer.route(), peer.key())).kind()), kind);
    }

    void unsealedTextAfterHello()
    {
        ServicePeer peer;
        // The same text pairs successfully when sealed, as in pairsWithCode, so the missing seal
        // is the only reason for the refusal.
        peer.plainAfterPair = ServicePeer::paired(peer.key());
        QCOMPARE(failure(attempt(Credential::code("123456"), peer.route(), peer.key())).kind(), Failure::Kind::badResponse);
    }

    void badExpectedKeySendsNothing()
    {
        ServicePeer peer;
        QCOMPARE(failure(attempt(Credential::code("123456"), peer.route(), "not base64")), Failure::badResponse());
        // This key decodes well but is one byte short of 32, so the length is checked as well as
        // the encoding.
        QCOMPARE(failure(attempt(Credential::code("123456"), peer.route(), b64(QByteArray(31, 'a')))), Failure::badResponse());
        // Gives a stray connection time to reach the peer. Without the pause, zero could just mean
        // that it had not arrived yet.
        QTest::qWait(50);
        QCOMPARE(peer.connections, 0);
    }

    void unusableAddresses()
    {
        // The expected key is well formed in all three attempts, so only the address can be at
        // fault: a scheme that is not a web one, an empty id, and an id with a slash, which would
        // add a segment to the request path.
        const Failure cannot = Failure::unreachable("that address cannot be used");
        QCOMPARE(failure(attempt(Credential::code("1"), Route::relay(RelayInfo {"ftp://relay.example", "r"}, "a"), b64(kOtherKey))), cannot);
        QCOMPARE(failure(attempt(Credential::code("1"), Route::relay(RelayInfo {"https://relay.example", ""}, "a"), b64(kOtherKey))), cannot);
        QCOMPARE(failure(attempt(Credential::code("1"), Route::relay(RelayInfo {"https://relay.example", "a/b"}, "a"), b64(kOtherKey))), cannot);
    }

    void nothingListening()
    {
        quint16 port = 0;
        {
            ServicePeer gone;
            // The peer exists only to obtain a port number. Leaving the block closes its server,
            // so nothing listens there when the attempt starts.
            port = gone.port();
        }
        const Failure f = failure(attempt(Credential::code("1"), Route::lan(Endpoint {"127.0.0.1", port}), b64(kOtherKey)));
        QCOMPARE(f.kind(), Failure::Kind::unreachable);
        // The wording comes from below the client and may differ between systems, so only its
        // presence is checked.
        QVERIFY(!f.reason().isEmpty());
    }

    // 401 reads the same as a wrong code, and 404 and 503 share one sentence. Whole descriptions
    // are compared because two kinds of failure and several reasons are involved.
    void refusedRelayUpgrades_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("401") << 401 << Failure::invalidCode().description();
        QTest::newRow("404") << 404 << Failure::unreachable("the device is not connected to its relay").description();
        QTest::newRow("503") << 503 << Failure::unreachable("the device is not connected to its relay").description();
        QTest::newRow("429") << 429 << Failure::unreachable("the relay is busy; try again in a moment").description();
    }
    void refusedRelayUpgrades()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        LoopbackHttp relay;
        QVERIFY(relay.listen());
        relay.answer("GET", "/base/v1/connect/r-1", status, "{}");
        // The base address ends in a slash and the path answered above is /base/v1/connect/r-1, so
        // joining them must not double the slash.
        const Route route = Route::relay(RelayInfo {QString("http://127.0.0.1:%1/base/").arg(relay.port()), "r-1"}, "token-x");
        QCOMPARE(failure(attempt(Credential::secret("abcdefghijklmnopqrstuv"), route, b64(kOtherKey))).description(), expected);
        // One request means that a refused upgrade is not tried again.
        QCOMPARE(relay.requests().size(), 1);
        QCOMPARE(relay.requests()[0].headers.value("authorization"), QByteArray("Bearer token-x"));
    }

    // 500 has no sentence of its own, unlike the statuses in refusedRelayUpgrades, so the test
    // asks only that the reason mention the number.
    void serverErrorIsTheSystemsDescription()
    {
        LoopbackHttp relay;
        QVERIFY(relay.listen());
        relay.answer("GET", "/v1/connect/r-1", 500, "{}");
        const Route route = Route::relay(RelayInfo {QString("http://127.0.0.1:%1").arg(relay.port()), "r-1"}, "t");
        const Failure f = failure(attempt(Credential::secret("abcdefghijklmnopqrstuv"), route, b64(kOtherKey)));
        QCOMPARE(f.kind(), Failure::Kind::unreachable);
        QVERIFY(f.reason().contains("500"));
    }

    void silentServiceTimesOut()
    {
        ServicePeer peer;
        peer.silent = true;
        // No limit is passed, so this case waits out the default one in real time, and the
        // sentence below states its length.
        const Failure f = failure(attempt(Credential::code("123456"), peer.route(), peer.key()));
        QCOMPARE(f, Failure::unreachable("no answer within 10 seconds"));
        QCOMPARE(f.description(), QString("Could not reach the device: no answer within 10 seconds"));
        // The time limit closes the socket as going away.
        QTRY_COMPARE(peer.closeCode, 1001);
    }

    void routesOfRecords()
    {
        const RelayInfo relay {"https://relay.example", "r-1"};
        const Endpoint at {"192.0.2.10", 7788};
        // The relay route carries a token derived from the record's own, so the expected route
        // must be built with the same function.
        const QString access = relayAccessToken("tok");
        const auto sealed = ConnectionRoute::lan(at, QString("K="));
        const auto plain = ConnectionRoute::lan(at);
        const auto relayed = ConnectionRoute::relay(relay, access, "K=");
        using Kind = ConnectionRoute::Kind;
        using Routes = std::vector<ConnectionRoute>;

        // Starts with a key but no relay and with e2e unset: the sealed route comes first and the
        // plain one remains as a fallback.
        PairedDaemon d {"a", "n", at.host, at.port, "tok"};
        d.key = "K=";
        QCOMPARE(routes(d, Kind::lan), (Routes {sealed, plain}));
        d.relay = relay;
        QCOMPARE(routes(d, Kind::lan), (Routes {sealed, plain, relayed}));
        // The second argument only decides which kind comes first; the other kind still follows.
        QCOMPARE(routes(d, Kind::relay), (Routes {relayed, sealed, plain}));
        // An explicit false gives the same list as unset.
        d.e2e = false;
        QCOMPARE(routes(d, Kind::lan), (Routes {sealed, plain, relayed}));
        // True removes the plain route in either order, so such a record never falls back to an
        // unsealed connection.
        d.e2e = true;
        QCOMPARE(routes(d, Kind::lan), (Routes {sealed, relayed}));
        QCOMPARE(routes(d, Kind::relay), (Routes {relayed, sealed}));
        // Without a key nothing can be sealed, and e2e is still true, so plain is ruled out as
        // well and the list is empty.
        d.key.reset();
        QCOMPARE(routes(d, Kind::relay), Routes {});
        // Plain returns once e2e is unset. The relay route stays out although d.relay is still
        // set, because it needs the key.
        d.e2e.reset();
        QCOMPARE(routes(d, Kind::relay), (Routes {plain}));
        QCOMPARE(routes(d, Kind::lan), (Routes {plain}));
    }
};

// Nothing here shows a widget, so an application object without a GUI is enough to run the event
// loop.
QTEST_GUILESS_MAIN(TestSealedPairing)
#include "test_sealed_pairing.moc"
