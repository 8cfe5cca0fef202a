// The stand-in service as the application sees it: its health and control interface, pairing
// with a minted code over the sealed channel, its sample sessions read by the application's
// own frame reader, the common requests, and its handling of bad script files.

#include "ConnectionPeers.h"
#include "EventLog.h"
#include "TestSupport.h"

#include "Connection/DaemonConnection.h"
#include "Connection/E2ESession.h"
#include "Connection/LocalDaemon.h"
#include "Connection/Pairing.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/WireCoding.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using Kind = DaemonConnection::State::Kind;

namespace {

const char *kScript =
    "{'daemon':{'id':'standin-test','name':'Test Box'},'tokens':['test-token'],'models':{'claude':[{'name':'opus'}]},"
    "'sessions':[{'session':{'id':'s1','name':'api','agent':'claude','cwd':'/tmp/api','status':'waiting','waitingFor':'answer',"
    "'statusSince':'now-5m','lastLine':'Allow?','createdAt':'now-1h'},"
    "'prompts':[{'promptId':'p1','kind':'permission','tool':'Bash','detail':'make test'}]}]}";

// status stays 0 when no HTTP response came, for example on a refused connection or a timeout, so
// a comparison with 200 fails on it.
struct Answer {
    int status = 0;
    QByteArray body;
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Makes one blocking request: a local event loop runs until the reply is finished. Other objects
// of the test, such as an open DaemonConnection, get their events meanwhile, so frames can still
// arrive while a control request is under way.
Answer http(const QByteArray &method, quint16 port, const QString &path, const QByteArray &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
    // Without a limit, a service that takes the request and does not answer would keep the loop
    // below running and hang the test. The timeout aborts the transfer, which also ends in
    // finished.
    request.setTransferTimeout(5000);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return answer;
}

// The check digits of a six-digit code, computed here from the rule as written: HMAC-SHA256
// under the digits of label and key, the first four bytes big-endian, modulo 10000.
QString checkDigits(const QByteArray &six, const QByteArray &key)
{
    // The key goes in as raw bytes, not as the Base64 text that offers and /health carry.
    const QByteArray mac = crypto::hmacSha256(six, QByteArray("quorvel-pair-check-v1") + key);
    const quint32 n = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(mac.constData()));
    // Leading zeros count: if n were 1234560042, the remainder is 42 and the digits are 0042.
    // Without the padding the result would not match the last four characters of the typed code.
    return QString::number(n % 10000).rightJustified(4, QLatin1Char('0'));
}

// One sealed first exchange by hand: end-to-end hello, then the sealed pairing request.
DaemonFrame pairBySealedExchange(quint16 port, const QString &key, ClientFrame::Pair pair)
{
    // Each call has a socket and a handshake of its own, so repeated calls look to the service
    // like separate connections. Failures throw, because QVERIFY returns from a void function and
    // this one has a value to return.
    QWebSocket socket;
    // The spy is attached before the socket opens, so a message that comes right after connecting
    // is kept.
    QSignalSpy messages(&socket, &QWebSocket::textMessageReceived);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000))
        throw std::runtime_error("no socket");
    auto handshake = E2ESession::Handshake::make(key);
    socket.sendTextMessage(handshake->hello());
    if (!messages.wait(5000))
        throw std::runtime_error("no end-to-end hello");
    auto accepted = handshake->acceptHello(messages.takeFirst().at(0).toString());
    if (!std::holds_alternative<E2ESession>(accepted))
        throw std::runtime_error("handshake refused");
    // Both directions use this one session object: the request is sealed with it and the answer is
    // opened with it.
    E2ESession session = std::get<E2ESession>(accepted);
    socket.sendTextMessage(std::get<QString>(session.seal(QByteArrayView(ClientFrame(pair).encode()))));
    // wait reacts to new signals only, so a message that is already in the spy has to be looked
    // for first. Otherwise the call would sit out its five seconds and report that no answer came.
    if (messages.isEmpty() && !messages.wait(5000))
        throw std::runtime_error("no answer");
    auto opened = session.open(messages.takeFirst().at(0).toString());
    if (!std::holds_alternative<QString>(opened))
        throw std::runtime_error("answer does not open");
    return DaemonFrame::decode(QByteArrayView(std::get<QString>(opened).toUtf8()));
}

// Reads a record that the application only decodes.
template <class T>
T readRecord(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    wire::Path root;
    wire::ObjectReader reader(object, root);
    return T::decode(reader);
}

// Builds a direct route to the loopback address. Tests that connect with the script's token pass
// no key; the pairing test passes the key from its offer.
ConnectionRoute local(quint16 port, std::optional<QString> key = std::nullopt)
{
    return ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), port}, std::move(key));
}

} // namespace

class TestStandin : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Standin> m_standin;

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_standin = std::make_unique<Standin>(m_dir->path());
    }
    void cleanup()
    {
        m_standin.reset();
        m_dir.reset();
    }

    void healthDescribesTheService()
    {
        // The version given here differs from the 0.1.10 that the control interface test sees
        // without the option, so the check below proves that the argument reaches /health.
        QVERIFY(m_standin->start({jq(kScript), {QStringLiteral("--version"), QStringLiteral("0.2.3")}, 0}));
        const Answer health = http("GET", m_standin->wsPort(), QStringLiteral("/health"));
        QCOMPARE(health.status, 200);
        const DaemonInfo info = wire::wireDecoder.decode<DaemonInfo>(QByteArrayView(health.body));
        QCOMPARE(info.id, QStringLiteral("standin-test"));
        QCOMPARE(info.version, QStringLiteral("0.2.3"));
        QCOMPARE(info.key, std::optional<QString>(m_standin->publicKeyBase64()));
        QCOMPARE(info.e2e, std::optional<qint64>(1));
        // An unknown path gives 404, while a known path with the wrong method gives 405; the two
        // are kept apart.
        QCOMPARE(http("GET", m_standin->wsPort(), QStringLiteral("/nothing")).status, 404);
        QCOMPARE(http("POST", m_standin->wsPort(), QStringLiteral("/health")).status, 405);
    }

    void controlInterface()
    {
        QVERIFY(m_standin->start({jq(kScript), {}, 0}));
        const quint16 port = m_standin->controlPort();
        const QJsonObject status = http("GET", port, QStringLiteral("/status")).json();
        QCOMPARE(status.value(QLatin1String("version")).toString(), QStringLiteral("0.1.10"));
        QCOMPARE(status.value(QLatin1String("relayLink")).toObject().value(QLatin1String("state")).toString(), QStringLiteral("offline"));
        // The pause record is there even when nothing has gone wrong, with no strikes and no end
        // time. wrongCodesPausePairing reads the same record after a pause.
        const auto pause = readRecord<PausedPairing::Status>((status.value(QLatin1String("pairingPause"))));
        QCOMPARE(pause.strikes, qint64(0));
        QVERIFY(!pause.pausedUntil);

        const QJsonArray agents = http("GET", port, QStringLiteral("/agents")).json().value(QLatin1String("agents")).toArray();
        QCOMPARE(agents.size(), qsizetype(3));
        for (const QJsonValue &a : agents) {
            QVERIFY(a.toObject().value(QLatin1String("kind")).isString());
            QVERIFY(a.toObject().value(QLatin1String("installed")).isBool());
            QVERIFY(a.toObject().value(QLatin1String("install")).isString());
            QVERIFY(a.toObject().value(QLatin1String("signIn")).isString());
        }

        QCOMPARE(http("GET", port, QStringLiteral("/pair-code")).json().value(QLatin1String("state")).toString(), QStringLiteral("none"));
        QCOMPARE(http("POST", port, QStringLiteral("/update/install")).status, 200);
        QCOMPARE(http("GET", port, QStringLiteral("/status")).json().value(QLatin1String("update")).toObject()
                     .value(QLatin1String("install")).toObject().value(QLatin1String("state")).toString(),
                 QStringLiteral("installing"));
        QCOMPARE(http("GET", port, QStringLiteral("/update/restart")).status, 405);
        QCOMPARE(http("GET", port, QStringLiteral("/elsewhere")).status, 404);
    }

    void restartIsRefusedWhileASessionWorks()
    {
        QVERIFY(m_standin->start({jq(kScript), {}, 0}));
        DaemonConnection connection({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        connection.send(ClientFrame::Input {.sessionId = QStringLiteral("s1"), .text = QStringLiteral("go on"), .submit = true, .id = std::nullopt});
        // Waiting for the update makes sure that the service has taken the input and s1 has
        // changed before the restart is asked for. Without it the request, which goes over another
        // connection, could arrive first and find no working session.
        QTRY_VERIFY(log.frames<DaemonFrame::SessionUpdated>() >= 1);

        // Without force the working session blocks the restart with 409; the same request with
        // force set goes through.
        const Answer busy = http("POST", m_standin->controlPort(), QStringLiteral("/update/restart"), "{}");
        QCOMPARE(busy.status, 409);
        QCOMPARE(busy.json().value(QLatin1String("error")).toString(), QStringLiteral("busy"));
        QCOMPARE(http("POST", m_standin->controlPort(), QStringLiteral("/update/restart"), "{\"force\":true}").status, 200);
        // A restart drops the clients; they come back by themselves.
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 2, 5000);
    }

    void mintedCodePairsOverTheSealedChannel_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("secret of the link") << false;
        QTest::newRow("six digits of the typed code") << true;
    }
    void mintedCodePairsOverTheSealedChannel()
    {
        QFETCH(bool, typed);
        QVERIFY(m_standin->start({jq(kScript), {}, 0}));
        const Answer minted = http("POST", m_standin->controlPort(), QStringLiteral("/pair-code"));
        QCOMPARE(minted.status, 200);
        const auto code = wire::wireDecoder.decode<PhonePairing::Code>(QByteArrayView(minted.body));
        // expiresAt is compared as milliseconds since the epoch; a value in seconds would be about
        // a thousand times too small and fail.
        QVERIFY(code.expiresAt > double(QDateTime::currentMSecsSinceEpoch()));

        const auto parsed = PairingOffer::parse(code.offer);
        QVERIFY(std::holds_alternative<PairingOffer>(parsed));
        const PairingOffer offer = std::get<PairingOffer>(parsed);
        QCOMPARE(offer.id, QStringLiteral("standin-test"));
        QCOMPARE(offer.key, m_standin->publicKeyBase64());
        QCOMPARE(offer.port, qint64(m_standin->wsPort()));
        QCOMPARE(offer.hosts, QStringList {QStringLiteral("127.0.0.1")});

        QCOMPARE(code.typed.size(), qsizetype(10));
        // The typed code is six digits followed by four check digits. For 1234560042, 123456 goes
        // into the computation and 0042 has to come out. The key is part of it too, so the digits
        // tie the code to this service and not just to the number.
        QCOMPARE(code.typed.right(4), checkDigits(code.typed.left(6).toLatin1(), m_standin->publicKey()));

        ClientFrame::Pair pair {.protocol = 1, .secret = std::nullopt, .code = std::nullopt, .client = testClient()};
        if (typed)
            pair.code = code.typed.left(6);
        else
            pair.secret = offer.secret;
        const DaemonFrame answer = pairBySealedExchange(m_standin->wsPort(), offer.key, pair);
        QVERIFY(answer.is<DaemonFrame::Paired>());
        const PairResponse response = answer.as<DaemonFrame::Paired>()->response;
        QCOMPARE(response.daemon.key, std::optional<QString>(offer.key));
        QVERIFY(!response.token.isEmpty());

        const QJsonObject state = http("GET", m_standin->controlPort(), QStringLiteral("/pair-code")).json();
        QCOMPARE(state.value(QLatin1String("state")).toString(), QStringLiteral("paired"));
        QCOMPARE(state.value(QLatin1String("phone")).toString(), testClient().name);

        // The token works, and is kept across a restart with the same state folder.
        for (int run = 0; run < 2; ++run) {
            // Run 0 uses the token against the process that issued it, run 1 against a newly
            // started one. The script lists test-token alone, so in run 1 the issued token has to
            // come from the state folder. The route still uses the key of the old offer, so the
            // key pair has to be kept as well.
            if (run == 1)
                QVERIFY(m_standin->start({jq(kScript), {}, 0}));
            DaemonConnection connection({local(m_standin->wsPort(), offer.key)}, response.token, testClient(), quickTimings());
            EventLog log(&connection);
            connection.start();
            QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        }
    }

    void applicationsOwnControlClientReadsIt()
    {
        QVERIFY(m_standin->start({jq(kScript), {}, 0}));
        QNetworkAccessManager session;
        const LocalDaemon local(&session, m_standin->wsPort(), m_standin->controlPort());
        const auto status = QCoro::waitFor(local.status());
        QVERIFY(status.has_value());
        QCOMPARE(QCoro::waitFor(local.relayState()), std::optional<QString>(QStringLiteral("offline")));
        QVERIFY(QCoro::waitFor(local.agents()).has_value());
        QVERIFY(QCoro::waitFor(local.pairingPauseStatus()).has_value());

        // Pairing from the same machine takes no code here; the record that comes back holds what
        // a later connection needs, namely port, key and token.
        const PairedDaemon paired = QCoro::waitFor(local.pairLocally(testClient()));
        QCOMPARE(paired.id, QStringLiteral("standin-test"));
        QCOMPARE(paired.port, qint64(m_standin->wsPort()));
        QCOMPARE(paired.key, std::optional<QString>(m_standin->publicKeyBase64()));
        QCOMPARE(paired.e2e, std::optional<bool>(true));

        DaemonConnection connection(routes(paired, ConnectionRoute::Kind::lan), paired.token, testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        // The first route event tells how the connection was made. The paired record has a key and
        // e2e set, so the route has to be sealed.
        const auto route = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::route; });
        QCOMPARE(route->sealed, true);
    }

    void wrongCodesPausePairing()
    {
        QVERIFY(m_standin->start({jq(kScript), {}, 0}));
        // A valid code is minted first, so the answers below concern a wrong code and not a
        // missing one.
        QCOMPARE(http("POST", m_standin->controlPort(), QStringLiteral("/pair-code")).status, 200);
        const QString key = m_standin->publicKeyBase64();
        // Seven characters with a letter among them cannot equal a six-digit code, so no run of
        // the test pairs by chance.
        const ClientFrame::Pair wrong {.protocol = 1, .secret = std::nullopt, .code = QStringLiteral("000000x"), .client = testClient()};
        // Five wrong tries are each answered with invalidCode, and the sixth meets the pause.
        // Every try is a connection of its own, so the service has to keep the count across
        // connections.
        for (int i = 0; i < 5; ++i) {
            const DaemonFrame answer = pairBySealedExchange(m_standin->wsPort(), key, wrong);
            QVERIFY(answer.is<DaemonFrame::Error>());
            QCOMPARE(answer.as<DaemonFrame::Error>()->code, ErrorCode::invalidCode);
        }
        const DaemonFrame paused = pairBySealedExchange(m_standin->wsPort(), key, wrong);
        QCOMPARE(paused.as<DaemonFrame::Error>()->code, ErrorCode::tooManyAttempts);
        QVERIFY(paused.as<DaemonFrame::Error>()->pausedUntil > QDateTime::currentDateTimeUtc());

        // During the pause no new code can be minted either; the refusal carries the end time in
        // milliseconds.
        const Answer refused = http("POST", m_standin->controlPort(), QStringLiteral("/pair-code"));
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json().value(QLatin1String("error")).toString(), QStringLiteral("paused"));
        QVERIFY(refused.json().value(QLatin1String("pausedUntil")).toDouble() > double(QDateTime::currentMSecsSinceEpoch()));
        const auto pause = readRecord<PausedPairing::Status>(
            (http("GET", m_standin->controlPort(), QStringLiteral("/status")).json().value(QLatin1String("pairingPause"))));
        // The five wrong tries make one strike. The sixth is not added to it: lastStrike still
        // says 5.
        QCOMPARE(pause.strikes, qint64(1));
        QVERIFY(pause.pausedUntil.has_value());
        QCOMPARE(pause.lastStrike->tries, qint64(5));
        QCOMPARE(http("GET", m_standin->controlPort(), QStringLiteral("/pair-code")).json().value(QLatin1String("state")).toString(),
                 QStringLiteral("paused"));
    }

    void sampleSessionsReadAsTheApplicationReadsThem()
    {
        QFile file(QStringLiteral(QUORVEL_SOURCE_DIR "/tools/standin/sample-sessions.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject script = QJsonDocument::fromJson(file.readAll()).object();
        script.insert(QLatin1String("tokens"), QJsonArray {QStringLiteral("test-token")});
        QVERIFY(m_standin->start({QJsonDocument(script).toJson(), {}, 0}));
        QVERIFY2(m_standin->errors().isEmpty(), qPrintable(m_standin->errors()));

        DaemonConnection connection({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        // Strict lists: one unreadable session would drop the whole frame.
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Sessions>(), 1, 5000);
        const auto sessions = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::Sessions>(); });
        const std::vector<Session> list = sessions->frame->as<DaemonFrame::Sessions>()->sessions;
        // The count is taken from the file itself, so a session can be added to the sample without
        // touching this line. The set of agents and the number of prompts below are fixed and have
        // to follow the sample.
        QCOMPARE(list.size(), size_t(script.value(QLatin1String("sessions")).toArray().size()));
        QSet<QString> agents;
        QSet<SessionStatus> statuses;
        for (const Session &s : list) {
            agents.insert(s.agent.rawValue);
            statuses.insert(s.status);
        }
        QCOMPARE(agents, (QSet<QString> {QStringLiteral("claude"), QStringLiteral("codex"), QStringLiteral("shell")}));
        QVERIFY(statuses.contains(SessionStatus::waiting) && statuses.contains(SessionStatus::working) && statuses.contains(SessionStatus::idle));
        // Every scripted prompt reads (an unreadable one would arrive as nothing at all).
        QTRY_COMPARE(log.frames<DaemonFrame::Prompt>(), 3);

        for (const Session &s : list)
            connection.send(ClientFrame::Subscribe {.sessionId = s.id});
        // One screen for each subscription. The activity count is a lower bound, as a session may
        // send further entries after its first frame.
        QTRY_COMPARE(log.frames<DaemonFrame::Screen>(), int(list.size()));
        QTRY_VERIFY(log.frames<DaemonFrame::Activity>() >= int(list.size()));
    }

    void answersTheCommonRequests()
    {
        QVERIFY(m_standin->start({jq(kScript), {}, 0}));
        DaemonConnection connection({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        // The prompt has to be there before it is answered, and its arrival also shows that the
        // connection has been accepted.
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Prompt>(), 1, 5000);
        connection.send(ClientFrame::Subscribe {.sessionId = QStringLiteral("s1")});

        connection.send(ClientFrame::PromptAnswer {.answer = PromptAnswer {.sessionId = QStringLiteral("s1"), .promptId = QStringLiteral("p1"), .allow = true}});
        QTRY_COMPARE(log.frames<DaemonFrame::PromptClosed>(), 1);
        const auto closed = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::PromptClosed>(); });
        QCOMPARE(closed->frame->as<DaemonFrame::PromptClosed>()->closed.promptId, QStringLiteral("p1"));
        QCOMPARE(closed->frame->as<DaemonFrame::PromptClosed>()->closed.reason, PromptClosed::Reason::answered);

        // An input with an id is acknowledged by an InputSent frame carrying the same id; the
        // later input without one is sent for its effect alone.
        connection.send(ClientFrame::Input {.sessionId = QStringLiteral("s1"), .text = QStringLiteral("add a test"), .submit = true, .id = QStringLiteral("in-1")});
        QTRY_COMPARE(log.frames<DaemonFrame::InputSent>(), 1);
        const auto sent = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::InputSent>(); });
        QCOMPARE(sent->frame->as<DaemonFrame::InputSent>()->id, QStringLiteral("in-1"));
        // The agent answers a little later, and the session goes back to waiting.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) {
            // The script starts s1 waiting for an answer, not done, so an update with done has to
            // come from the finished turn. The whole log is searched because that frame need not
            // be the last one.
            const auto *u = e.frame ? e.frame->as<DaemonFrame::SessionUpdated>() : nullptr;
            return u && u->session.status == SessionStatus::waiting && u->session.waitingFor == WaitingFor::done;
        }), 5000);

        // Interrupting a working turn stops it.
        connection.send(ClientFrame::Input {.sessionId = QStringLiteral("s1"), .text = QStringLiteral("and another"), .submit = true, .id = std::nullopt});
        // Sent straight after the input with no wait between, so that Ctrl-C arrives while the
        // turn is still running. Both travel on one connection and so keep their order.
        connection.send(ClientFrame::Key {.sessionId = QStringLiteral("s1"), .key = KeyName::ctrlC});
        QTRY_VERIFY(std::any_of(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) {
            const auto *a = e.frame ? e.frame->as<DaemonFrame::Activity>() : nullptr;
            return a && !a->activity.entries.empty() && a->activity.entries.back().kind == ActivityEntry::Kind::stopped;
        }));

        // Moving a session to another group, and choosing its model.
        connection.send(ClientFrame::SessionGroup {.sessionId = QStringLiteral("s1"), .group = QStringLiteral("g2"), .index = 0});
        // The scripted s1 has no group, so g2 has to be the one entry in the order.
        QTRY_VERIFY(std::any_of(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) {
            const auto *g = e.frame ? e.frame->as<DaemonFrame::Groups>() : nullptr;
            return g && g->order == std::vector<QString> {QStringLiteral("g2")};
        }));
        connection.send(ClientFrame::SessionModel {.sessionId = QStringLiteral("s1"), .model = QStringLiteral("opus"), .effort = std::nullopt});
        QTRY_VERIFY(std::any_of(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) {
            const auto *u = e.frame ? e.frame->as<DaemonFrame::SessionUpdated>() : nullptr;
            // The model change must not undo the group change, so both are checked on one and the
            // same update.
            return u && u->session.model == QStringLiteral("opus") && u->session.group == QStringLiteral("g2");
        }));

        // An error can be traced back to its request: id repeats the id of the input, and ref
        // names its type.
        connection.send(ClientFrame::Input {.sessionId = QStringLiteral("nope"), .text = QStringLiteral("x"), .submit = true, .id = QStringLiteral("in-2")});
        QTRY_VERIFY(std::any_of(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) {
            const auto *error = e.frame ? e.frame->as<DaemonFrame::Error>() : nullptr;
            return error && error->code == ErrorCode::unknownSession && error->id == QStringLiteral("in-2") && error->ref == QStringLiteral("input");
        }));
        QCOMPARE(connection.state().kind, Kind::connected);
    }

    void badScriptsAreReported()
    {
        QProcess broken;
        QFile file(m_dir->path() + QStringLiteral("/broken.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
        file.close();
        broken.start(QString::fromLocal8Bit(qgetenv("QUORVEL_STANDIN")),
                     {QStringLiteral("--ws-port"), QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--script"), file.fileName()});
        QVERIFY(broken.waitForFinished(5000));
        QCOMPARE(broken.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(broken.readAllStandardError()).contains(QLatin1String("not valid JSON")));

        // One bad entry is skipped with a warning; the good ones are served.
        QVERIFY(m_standin->start({jq("{'tokens':['test-token'],'sessions':[{'session':{'name':'no id'}},"
                                     "{'session':{'id':'ok','name':'ok','agent':'shell','cwd':'/','status':'idle','statusSince':'now',"
                                     "'lastLine':'','createdAt':'now'}}]}"),
                                  {}, 0}));
        DaemonConnection connection({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Sessions>(), 1, 5000);
        const auto sessions = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::Sessions>(); });
        QCOMPARE(sessions->frame->as<DaemonFrame::Sessions>()->sessions.size(), size_t(1));
        // The warning names the entry by its place in the script, counted from zero: sessions.0 is
        // the one without an id.
        QVERIFY(m_standin->errors().contains(QLatin1String("sessions.0")));
    }
};

QTEST_GUILESS_MAIN(TestStandin)
#include "test_standin.moc"
