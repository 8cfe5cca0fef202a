// The daemon connection against the stand-in service and small loopback peers: first
// messages, the welcome's events, stops for good, the welcome timer, pings and route walking.

#include "ConnectionPeers.h"
#include "EventLog.h"
#include "TestSupport.h"

#include "Connection/DaemonConnection.h"
#include "Connection/LocalListener.h"
#include "Protocol/WireCoding.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QThread>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include <csignal>
#include <mutex>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using Kind = DaemonConnection::State::Kind;

namespace {

const char *kScript =
    "{'daemon':{'id':'standin-test','name':'Test Box'},'tokens':['test-token'],"
    "'sessions':[{'session':{'id':'s1','name':'api','agent':'shell','cwd':'/tmp/api','status':'idle',"
    "'statusSince':'now-5m','lastLine':'$ ls','createdAt':'now-1h'},"
    "'activity':[{'kind':'asked','text':'ls','at':'now-4m'}]}]}";

// Text that is not a JSON object, such as a sealed base64 text, gives an empty object. A
// comparison or a lookup of a key then simply fails to match, so callers can pass in whatever was
// on the wire.
QJsonObject object(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

ConnectionRoute local(quint16 port, std::optional<QString> key = std::nullopt)
{
    return ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), port}, std::move(key));
}

// A loopback listener of another user (nobody), in a child process made by fork: it counts
// the connections it is given and tells the count when asked. Only system calls run in the
// child, as after a fork of a threaded process they must.
class ForeignListener {
public:
    // Used as the group id as well as the user id of the child, and compared with the owner that
    // the lookup functions report.
    static constexpr uid_t kNobody = 65534;

    // The two processes talk over two pipes: m_report carries the port and later the count from
    // child to parent, and m_control carries the parent's request as a plain end of file. The
    // constructor returns once the child has reported its port or ended, so port() is settled from
    // then on. Any failure on the way leaves the port at 0, which the tests check before they go
    // on.
    ForeignListener()
    {
        // Taking on another user's id needs root, so without it no child is made. O_CLOEXEC keeps
        // the pipe ends out of programs started later: a copy of the control pipe's write end held
        // elsewhere would keep the child from seeing the end of file it waits for.
        if (::getuid() != 0 || ::pipe2(m_report, O_CLOEXEC) != 0 || ::pipe2(m_control, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        // The child closes the pipe ends it does not use. Its own copy of the control pipe's write
        // end matters most: while that was open, its read further down could not come to an end of
        // file.
        if (m_pid == 0) {
            ::close(m_report[0]);
            ::close(m_control[1]);
            // The order matters: supplementary groups first, then the group, then the user. Once
            // setuid has given root away, the process may no longer change its groups. This also
            // has to come before the socket is made, so that the kernel records the socket as
            // belonging to the other user.
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(97);
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The address is zeroed, so the port asked for is 0 and the kernel picks a free one.
            // getsockname then reads back which port it was.
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof a;
            // Nothing is accepted yet. The kernel completes connections by itself and keeps them
            // waiting in the backlog, here up to 64, so a client that connects leaves a trace that
            // can be counted later.
            if (s < 0 || ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(s, 64) != 0
                || ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &length) != 0)
                ::_exit(98);
            // Turned to host byte order before it is written, so the parent can use the number as
            // it is. Each exit code, 97, 98 or 99, names the stage that failed: changing user,
            // opening the listener or reporting the port.
            const uint16_t port = ntohs(a.sin_port);
            if (::write(m_report[1], &port, sizeof port) != sizeof port)
                ::_exit(99);
            // Until the parent asks; then every connection waiting to be taken is counted.
            char c;
            // The parent writes no byte. It closes its end, read then returns 0, and the loop
            // ends. The same happens if the parent dies, so the child does not stay behind
            // waiting.
            while (::read(m_control[0], &c, 1) > 0) {
            }
            ::fcntl(s, F_SETFL, O_NONBLOCK);
            uint32_t n = 0;
            // The socket no longer blocks, so accept fails as soon as the backlog is empty, and
            // that failure ends the count. Three waiting connections give three successes, then a
            // failure, and n is 3. The accepted descriptors are left for the exit to close.
            while (::accept(s, nullptr, nullptr) >= 0)
                ++n;
            (void)!::write(m_report[1], &n, sizeof n);
            ::_exit(0);
        }
        ::close(m_report[1]);
        ::close(m_control[0]);
        // This read blocks until the child reports or ends. The parent has closed its own copy of
        // the write end just before, so a child that exits early gives an end of file instead of a
        // wait without end, and the port stays 0.
        uint16_t port = 0;
        if (m_pid > 0 && ::read(m_report[0], &port, sizeof port) == sizeof port)
            m_port = port;
    }
    ~ForeignListener()
    {
        // Asking for the count first lets the child finish by itself. The kill then covers a child
        // that did not, and waitpid collects it so that no zombie remains. Until it is collected
        // its process id cannot be given to another process, so the signal cannot reach a
        // stranger.
        if (m_pid > 0) {
            connections();
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // 0 when the listener could not be set up, so a test checks this before it relies on the
    // listener.
    quint16 port() const { return m_port; }
    // Ends the listener; the connections it was given, or -1 when it could not tell.
    int connections()
    {
        // Closing the write end is the request itself. The exchange leaves -1 behind, so a second
        // call, such as the one from the destructor, does not close a descriptor number that may
        // by then belong to something else.
        if (m_control[1] >= 0)
            ::close(std::exchange(m_control[1], -1));
        uint32_t n = 0;
        // The answer is read once and kept. The child writes its count a single time, so a later
        // call has to return the kept value. A short read or an end of file gives -1, which keeps
        // a child that failed apart from one that counted 0.
        if (m_answer < 0)
            m_answer = ::read(m_report[0], &n, sizeof n) == sizeof n ? int(n) : -1;
        return m_answer;
    }

private:
    // Stays -1 when no child was made, and is -1 too when the fork failed. The destructor signals
    // and waits only for a value above 0, since a kill with -1 would go to every process this one
    // may signal.
    pid_t m_pid = -1;
    int m_report[2] {-1, -1};
    // Index 0 is the end that is read and index 1 the end that is written, as the pipe calls fill
    // them. The -1 marks an end that was not opened or has been closed by connections().
    int m_control[2] {-1, -1};
    quint16 m_port = 0;
    int m_answer = -1;
};

} // namespace

class TestDaemonConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Made for each test but not started: tests that bring their own QWebSocketServer or
    // DroppingListener leave it unused, and the others call startStandin() first. It works in
    // m_dir, so it has to go before the directory does.
    std::unique_ptr<Standin> m_standin;

    void startStandin(QStringList extra = {})
    {
        QVERIFY(m_standin->start({jq(kScript), extra, 0}));
    }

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

    void plainRouteSaysHelloFirstAndWelcomeYieldsEventsInOrder()
    {
        startStandin();
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);

        QCOMPARE(tap.links().size(), size_t(1));
        const QStringList written = tap.links()[0]->fromClient;
        QVERIFY(!written.isEmpty());
        // Compared as parsed objects, so the order of the keys does not matter, but a missing,
        // extra or changed field does.
        QCOMPARE(object(written[0]),
                 object(QString::fromUtf8(jq("{'client':{'name':'Quorvel for Linux','platform':'linux','version':'0.0.0-test'},"
                                             "'protocol':1,'token':'test-token','type':'hello'}"))));

        const auto &e = log.events;
        // Guards the indexes 0 to 3 used below: a shorter log should fail the test here, not read
        // past its end.
        QVERIFY(e.size() >= 4);
        // The order is part of what an owner relies on: connecting, then which route is used and
        // whether it is sealed, then connected with the service's identity, and only then the
        // welcome frame. An owner that handles the welcome can therefore already count on the
        // connected state.
        QCOMPARE(e[0].kind, ConnectionEvent::Kind::state);
        QCOMPARE(e[0].state.kind, Kind::connecting);
        QCOMPARE(e[1].kind, ConnectionEvent::Kind::route);
        QCOMPARE(e[1].routeKind, ConnectionRoute::Kind::lan);
        QCOMPARE(e[1].sealed, false);
        QCOMPARE(e[2].kind, ConnectionEvent::Kind::state);
        QCOMPARE(e[2].state.kind, Kind::connected);
        QCOMPARE(e[2].state.daemon->id, QStringLiteral("standin-test"));
        QCOMPARE(e[2].state.daemon->name, QStringLiteral("Test Box"));
        QVERIFY(e[3].frame && e[3].frame->is<DaemonFrame::Welcome>());
        // The service's first frames follow the welcome, in the order it sent them.
        QTRY_COMPARE(log.frames<DaemonFrame::Sessions>(), 1);
        QCOMPARE(connection.state().kind, Kind::connected);
    }

    void sealedRouteStartsWithTheEndToEndHello()
    {
        startStandin();
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port(), m_standin->publicKeyBase64())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);

        const QStringList written = tap.links()[0]->fromClient;
        QVERIFY(written.size() >= 2);
        const QJsonObject hello = object(written[0]);
        // keys() returns the names sorted, so this comparison shows that exactly these two fields
        // are there but says nothing about their order in the text.
        QCOMPARE(hello.keys(), (QStringList {QStringLiteral("e"), QStringLiteral("e2e")}));
        QCOMPARE(hello.value(QLatin1String("e2e")).toInt(), 1);
        QCOMPARE(wire::parseBase64(hello.value(QLatin1String("e")).toString())->size(), 32);
        // The raw text is checked as well as the parsed one: e comes before e2e and there are no
        // spaces. Parsing would hide a change in either.
        QVERIFY(written[0].startsWith(QLatin1String("{\"e\":\"")));
        QVERIFY(written[0].endsWith(QLatin1String("\",\"e2e\":1}")));
        // The hello that follows is sealed: base64, not JSON, and the token is nowhere in the clear.
        QVERIFY(QJsonDocument::fromJson(written[1].toUtf8()).isNull());
        // Together with the check above, this shows that the second text is base64 that holds no
        // readable JSON. The loop below then looks for the token in every text written so far, the
        // first hello included.
        QVERIFY(wire::parseBase64(written[1]).has_value());
        for (const QString &text : written)
            QVERIFY(!text.contains(QLatin1String("test-token")));

        // The route event is looked up by its kind, not by its index, and the check on end() comes
        // before it is read.
        const auto route = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::route; });
        QVERIFY(route != log.events.end());
        QCOMPARE(route->sealed, true);

        // Both directions work through the channel.
        connection.send(ClientFrame::Subscribe {.sessionId = QStringLiteral("s1")});
        // The Subscribe has to be sealed by the client and opened by the service, and the Activity
        // the other way round. One answer therefore proves both directions after the handshake.
        QTRY_COMPARE(log.frames<DaemonFrame::Activity>(), 1);
        const auto activity = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::Activity>(); });
        QCOMPARE(activity->frame->as<DaemonFrame::Activity>()->activity.sessionId, QStringLiteral("s1"));
    }

    // A sealed text that does not open breaks the channel: what was sealed before it is
    // delivered and nothing after it (after a tampered copy the real text would still open,
    // since the failed one left the count where it was). The connection then comes back
    // through a fresh channel.
    void aSealedTextThatDoesNotOpenEndsTheChannel_data()
    {
        // The one column picks the way the text is broken. The first two rows work in the tap, on
        // texts already sealed; the last leaves the value empty, which sends the test into the
        // branch where the service itself seals the bad bytes.
        QTest::addColumn<QString>("bad");
        QTest::newRow("a copy of the next sealed text with one character changed") << QStringLiteral("tampered");
        QTest::newRow("a text that is not base64") << QStringLiteral("not base64!");
        QTest::newRow("sealed bytes that are not UTF-8") << QString();
    }

    void aSealedTextThatDoesNotOpenEndsTheChannel()
    {
        QFETCH(QString, bad);
        startStandin();
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port(), m_standin->publicKeyBase64())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        // The welcome, the sessions and the groups are all the service sends unasked.
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Groups>(), 1, 5000);

        // The ids before and after mark the two sides of the bad text. Which of them reaches the
        // owner shows exactly where the channel stopped.
        const auto removed = [](const char *id) { return object(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'%1'}").replace("%1", id))); };
        QJsonArray frames {removed("before"), removed("after")};
        // The string is put at index 1, so the push holds before, bad, after. The byte C3 opens a
        // two-byte UTF-8 sequence, and 28, an opening bracket, cannot continue it. The sealing is
        // therefore sound and the text inside is refused.
        if (bad.isEmpty()) {
            // The service seals them itself, so they open; what they hold is refused.
            frames.insert(1, QString::fromLatin1(QByteArray("{\"type\":\"session.removed\",\"sessionId\":\"\xc3\x28\"}").toBase64()));
        } else {
            // The two texts leave the tap together, with the bad one between them.
            tap.toClient = [held = QStringList(), bad](const QString &text) mutable -> QStringList {
                // Once both texts have been held, whatever follows passes through unchanged, so
                // the exchange that comes after the loss is not disturbed.
                if (held.size() == 2)
                    return {text};
                // The first text is kept back with an empty answer. The second releases all three
                // in one go, which puts the good text directly behind the bad one, where a
                // connection that read on would deliver it.
                held << text;
                if (held.size() < 2)
                    return {};
                QString wrong = bad;
                if (bad == QLatin1String("tampered")) {
                    // The copy is made from the second text, the one that would be opened next.
                    // Swapping A for B, or anything else for A, surely changes the character and
                    // keeps it in the base64 alphabet, so the text still decodes and fails only
                    // when it is opened.
                    wrong = held[1];
                    QChar &c = wrong[wrong.size() / 2];
                    c = c == u'A' ? u'B' : u'A';
                }
                return {held[0], wrong, held[1]};
            };
        }
        // The 200 shows that the service took the push. Without this check a refused push would
        // look like a connection that failed to notice anything.
        QCOMPARE(m_standin->control("POST", QStringLiteral("/test/push"), {{QStringLiteral("frames"), frames}}).status, 200);

        QTRY_VERIFY_WITH_TIMEOUT(log.states(Kind::reconnecting) >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 2, 5000);
        // Exactly two links: the broken one, which the client has left, and one fresh one. The
        // list of removed sessions is read after the second welcome, so it would also show an
        // after that came late.
        QCOMPARE(tap.links().size(), size_t(2));
        QVERIFY(tap.links()[0]->clientGone);
        QCOMPARE(log.removedSessions(), QStringList {QStringLiteral("before")});
        QCOMPARE(connection.state().kind, Kind::connected);
    }

    void noRoutesStaysOffline()
    {
        DaemonConnection connection({}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        // Time for a wrongly started attempt to show itself. With no routes, start() brings no
        // event at all, not even a state, and creates no socket.
        QTest::qWait(200);
        QVERIFY(log.events.empty());
        QCOMPARE(connection.state().kind, Kind::offline);
        QVERIFY(connection.findChildren<WebSocketClient *>().isEmpty());
    }

    void keyedServiceIsNeverTriedInThePlain()
    {
        startStandin();
        DroppingListener plain;
        DaemonConnection connection({local(m_standin->wsPort(), m_standin->publicKeyBase64()), local(plain.port())},
                                    QStringLiteral("test-token"), testClient(), quickTimings());
        // The plain route is gone before start() is called: one keyed route in the list is enough
        // for the constructor to drop the plain one. The listener behind the plain route then
        // confirms that nothing reached it.
        QCOMPARE(connection.routes().size(), size_t(1));
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        QCOMPARE(plain.acceptedAt().size(), size_t(0));
    }

    void failedSealedAttemptNeverFallsBackToThePlainRoute()
    {
        DroppingListener sealed;
        DroppingListener plain;
        // The key cannot be decoded, so no welcome can come over the keyed route. The plain route
        // behind it is the tempting way out, and the three failures waited for below give the
        // connection several chances to take it.
        DaemonConnection connection({local(sealed.port(), QStringLiteral("not base64!")), local(plain.port())},
                                    QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.states(Kind::reconnecting) >= 3, 10000);
        QCOMPARE(plain.acceptedAt().size(), size_t(0));
        QCOMPARE(log.frames<DaemonFrame::Welcome>(), 0);
    }

    void routeWithoutAnAddressIsSkipped_data()
    {
        // The column chooses between two ways for a route to give no address: a host with a slash
        // in it, or a relay address with the ftp scheme.
        QTest::addColumn<bool>("relay");
        QTest::newRow("host that makes no address") << false;
        QTest::newRow("relay address the builder refuses") << true;
    }
    void routeWithoutAnAddressIsSkipped()
    {
        QFETCH(bool, relay);
        startStandin();
        const QString key = m_standin->publicKeyBase64();
        // The unusable route carries the service's key like the good one. Without a key it would
        // be a plain route beside a keyed one and would be dropped from the list, and the skipping
        // would not be tested at all.
        const ConnectionRoute unusable = relay
            ? ConnectionRoute::relay(RelayInfo {QStringLiteral("ftp://relay.example"), QStringLiteral("abc")}, QStringLiteral("access"), key)
            : ConnectionRoute::lan(Endpoint {QStringLiteral("a/b"), m_standin->wsPort()}, key);
        DaemonConnection connection({unusable, local(m_standin->wsPort(), key)}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        // The fast step inside the first round: no failure was counted.
        QCOMPARE(log.states(Kind::reconnecting), 0);
        // The unusable route and the good one belong to one attempt from the owner's point of
        // view, so connecting is told once for both.
        QCOMPARE(log.states(Kind::connecting), 1);
    }

    void silentServiceIsNoticedByTheWelcomeTimer()
    {
        startStandin({QStringLiteral("--no-welcome")});
        WsTap tap(m_standin->wsPort());
        ConnectionTimings timings = quickTimings();
        // Short enough for the test to see two give-ups, and the number that the time of the first
        // give-up is measured against below.
        timings.welcome = std::chrono::milliseconds(500);
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        // Sent while not connected: dropped, never queued.
        connection.send(ClientFrame::Subscribe {.sessionId = QStringLiteral("s1")});
        QTRY_VERIFY_WITH_TIMEOUT(log.states(Kind::reconnecting) >= 2, 10000);
        const auto states = log.stateList();
        // With a single route each silent attempt is a failure of its own, so the count goes 1, 2
        // without a second connecting in between.
        QCOMPARE(states[0], DaemonConnection::State::connecting());
        QCOMPARE(states[1], DaemonConnection::State::reconnecting(1));
        QCOMPARE(states[2], DaemonConnection::State::reconnecting(2));
        const auto firstGiveUp = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) {
            return e.kind == ConnectionEvent::Kind::state && e.state.kind == Kind::reconnecting;
        });
        // The log's clock starts before start() is called, so the first give-up cannot be stamped
        // earlier than the 500 ms timer allows. The 20 ms taken off leave room for rounding in
        // timers and clock.
        QVERIFY(firstGiveUp->atMs >= timings.welcome.count() - 20);
        QVERIFY(tap.links().size() >= 2);
        QCOMPARE(tap.links()[0]->fromClient.size(), qsizetype(1)); // the hello only
        // 1001 is the WebSocket code for going away: the client closes the silent socket properly
        // and does not just drop it. The code may reach the tap a little later, so this check
        // waits.
        QTRY_COMPARE(tap.links()[0]->clientCloseCode, 1001);
    }

    void unansweredPingsGiveTheSocketUp()
    {
        startStandin({QStringLiteral("--no-pong")});
        WsTap tap(m_standin->wsPort());
        ConnectionTimings timings = quickTimings();
        // Sets the rhythm that the arithmetic below depends on. Every tick sends a ping or gives
        // up, so the time until the loss is counted in multiples of 200 ms.
        timings.pingInterval = std::chrono::milliseconds(200);
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.states(Kind::reconnecting), 1, 5000);
        // Reads the time of the first matching event without looking at end(), so it is meant for
        // events the test has already waited for. The loss has been waited for, and its welcome
        // lies before it in the log.
        auto firstOf = [&log](auto match) { return std::find_if(log.events.begin(), log.events.end(), match)->atMs; };
        const qint64 welcomedAt = firstOf([](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::Welcome>(); });
        const qint64 gaveUpAt = firstOf([](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::state && e.state.kind == Kind::reconnecting; });
        // Pings at 200 and 400 ms go unanswered; the tick at 600 ms gives up.
        QVERIFY2(gaveUpAt - welcomedAt >= 3 * 200 - 20, qPrintable(QString::number(gaveUpAt - welcomedAt)));

        int pings = 0;
        for (const QString &text : tap.links()[0]->fromClient)
            pings += object(text).value(QLatin1String("type")).toString() == QLatin1String("ping") ? 1 : 0;
        // Exactly two, though three ticks passed: the tick that gives the socket up sends no
        // further ping. Texts that are not pings, the hello among them, add 0.
        QCOMPARE(pings, 2);
        QTRY_COMPARE(tap.links()[0]->clientCloseCode, 1001);
        // No pong came, so there is no round trip to tell, and giving up must not report one
        // either.
        QCOMPARE(log.count([](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::latency; }), 0);
        // And it comes back by itself: one route, so the first failure waits the first back-off.
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 2, 5000);
    }

    void pongsMeasureTheRoundTripAndKeepTheLink()
    {
        startStandin();
        ConnectionTimings timings = quickTimings();
        // Five measurements need at least five ticks, so the test runs for about half a second.
        // That is long enough to show that answered pings do not lead to the give-up of the test
        // before.
        timings.pingInterval = std::chrono::milliseconds(100);
        DaemonConnection connection({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        QTRY_VERIFY_WITH_TIMEOUT(log.count([](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::latency; }) >= 5, 5000);
        // The range is wide on purpose: a round trip on one machine is far below 2 seconds, and a
        // loaded machine should not fail the test. It mainly catches a negative time or a wrong
        // unit, such as milliseconds given as seconds.
        for (const auto &e : log.events)
            if (e.kind == ConnectionEvent::Kind::latency)
                QVERIFY(e.latency >= 0.0 && e.latency < 2.0);
        QCOMPARE(log.frames<DaemonFrame::Welcome>(), 1);
        QCOMPARE(log.states(Kind::reconnecting), 0);
        QCOMPARE(log.frames<DaemonFrame::Pong>(), 0); // kept to the connection
    }

    void routesAreWalkedWithBackOff()
    {
        DroppingListener a;
        DroppingListener b;
        ConnectionTimings timings;
        // The fast step of 50 ms and the back-off step of 200 ms lie far enough apart for the gaps
        // measured below to show which of the two was waited.
        timings.nextRoute = std::chrono::milliseconds(50);
        timings.backoffStep = std::chrono::milliseconds(200);
        timings.backoffCap = std::chrono::milliseconds(500);
        timings.welcome = std::chrono::milliseconds(3000);
        DaemonConnection connection({local(a.port()), local(b.port())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        // Five arrivals at the first route and four at the second: the loop below runs over i from
        // 0 to 3 and reads up to as[4] and bs[3].
        QTRY_VERIFY_WITH_TIMEOUT(a.acceptedAt().size() >= 5 && b.acceptedAt().size() >= 4, 15000);
        connection.close();

        const auto &as = a.acceptedAt();
        const auto &bs = b.acceptedAt();
        for (size_t i = 0; i + 1 < 5; ++i) {
            // Both listeners stamp arrivals on what has to be a common clock, so the difference is
            // the time from one route to the next. It must stay under 200, one whole back-off
            // step, or the connection waited as if the round were over.
            const qint64 toB = bs[i] - as[i];
            const qint64 toA = as[i + 1] - bs[i];
            // Inside a round: the fast step, and no failure counted.
            QVERIFY2(toB >= 50 - 10 && toB < 200, qPrintable(QStringLiteral("A->B %1 ms").arg(toB)));
            // Between rounds: 1, 2, 3 ... steps, up to the cap.
            const qint64 expected = timings.backoff(qint64(i) + 1).count();
            QVERIFY2(toA >= expected - 10, qPrintable(QStringLiteral("B->A %1 ms, expected %2").arg(toA).arg(expected)));
        }
        const auto states = log.stateList();
        QCOMPARE(states[0], DaemonConnection::State::connecting());
        // One failure for each full round over both routes, not one for each socket: the first
        // entry is connecting, and the entries 1 to 4 carry the counts 1 to 4.
        for (qint64 n = 1; n <= 4; ++n)
            QCOMPARE(states[size_t(n)], DaemonConnection::State::reconnecting(n));
        QCOMPARE(log.states(Kind::connecting), 1);
    }

    // A port on this computer that another user's socket holds gets no connection, though
    // the route was given: it is walked past to the next one, which this user's socket holds.
    void anotherUsersLoopbackListenerIsNeverConnected()
    {
        // Without root the test fails instead of passing quietly, since ForeignListener would have
        // made no child and there would be nothing to check.
        QVERIFY2(::getuid() == 0, "making another user's listener needs root, as the suite has in CI");
        ForeignListener foreign;
        QVERIFY(foreign.port() != 0);
        DroppingListener own;
        ConnectionTimings timings;
        timings.nextRoute = std::chrono::milliseconds(20);
        timings.backoffStep = std::chrono::milliseconds(20);
        timings.backoffCap = std::chrono::milliseconds(50);
        // The other user's port comes first, so each round has to get past it before it reaches
        // the own listener. Three arrivals there mean that the foreign port was considered at
        // least three times.
        DaemonConnection connection({local(foreign.port()), local(own.port())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        // Three rounds over both routes.
        QTRY_VERIFY_WITH_TIMEOUT(own.acceptedAt().size() >= 3, 15000);
        connection.close();
        // This asks the child to count its backlog and ends it. The expected 0 is a real count: a
        // child that could not tell would answer -1 and fail the comparison.
        QCOMPARE(foreign.connections(), 0);
    }

    // The kernel, asked through sock_diag, names the same owner of a listening port as its
    // tables do: this user's listeners on IPv4 and IPv6, another user's, and a port nobody holds.
    void theKernelAndItsTablesNameOneOwner()
    {
        QVERIFY2(::getuid() == 0, "making another user's listener needs root, as the suite has in CI");
        ForeignListener foreign;
        QVERIFY(foreign.port() != 0);
        QTcpServer four;
        QVERIFY(four.listen(QHostAddress::LocalHost, 0));
        QTcpServer six;
        QVERIFY(six.listen(QHostAddress::LocalHostIPv6, 0));
        // Listening once and closing again gives a port number that was free a moment ago. That is
        // the way to name a port nobody holds without guessing one.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 unheld = closed.serverPort();
        closed.close();
        // The owner is empty for the port nobody holds. The test runs as root, so its own
        // listeners have uid 0, and an owner of 0 must not be mixed up with no owner; the optional
        // keeps the two apart.
        const struct {
            quint16 port;
            std::optional<uid_t> owner;
        } cases[] = {{four.serverPort(), ::getuid()}, {six.serverPort(), ::getuid()},
                     {foreign.port(), ForeignListener::kNobody}, {unheld, std::nullopt}};
        for (const auto &c : cases) {
            // The return value says whether the kernel could be asked, and the optional says who
            // holds the port. An empty owner with a true return is therefore an answer, and the
            // last case expects exactly that.
            std::optional<uid_t> fromKernel;
            QVERIFY2(locallistener::ownerFromKernel(c.port, fromKernel), "sock_diag answers here");
            QCOMPARE(fromKernel, c.owner);
            QCOMPARE(locallistener::ownerFromTables(c.port), c.owner);
            // An empty optional does not equal any uid, so a port nobody holds is expected not to
            // be an own listener, just like the one of the other user.
            QCOMPARE(locallistener::isOwnListener(c.port), c.owner == ::getuid());
        }
    }

    void singleRouteCountsEveryFailure()
    {
        DroppingListener a;
        ConnectionTimings timings;
        // With one route every failure ends a round, so the fast step between routes does not come
        // in and each gap is a back-off: 100, 200, 300, 300, 300 ms, where the last two are held
        // by the cap.
        timings.backoffStep = std::chrono::milliseconds(100);
        timings.backoffCap = std::chrono::milliseconds(300);
        timings.welcome = std::chrono::milliseconds(3000);
        DaemonConnection connection({local(a.port())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        QTRY_VERIFY_WITH_TIMEOUT(a.acceptedAt().size() >= 6, 10000);
        connection.close();
        const auto &as = a.acceptedAt();
        // The loop reads as[5], which is why six arrivals were waited for. The gap before arrival
        // i has to be at least the back-off of failure i.
        for (size_t i = 1; i < 6; ++i) {
            const qint64 gap = as[i] - as[i - 1];
            QVERIFY2(gap >= timings.backoff(qint64(i)).count() - 10, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gap)));
        }
        const auto states = log.stateList();
        for (qint64 n = 1; n <= 5; ++n)
            QCOMPARE(states[size_t(n)], DaemonConnection::State::reconnecting(n));
    }

    void refusedTokenStopsForGood()
    {
        startStandin();
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("some-other-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.states(Kind::offline), 1, 5000);
        // The refusal reaches the owner as a frame with its code, so the owner can tell a refused
        // token from any other reason for being offline.
        const auto error = std::find_if(log.events.begin(), log.events.end(), [](const ConnectionEvent &e) { return e.frame && e.frame->is<DaemonFrame::Error>(); });
        QVERIFY(error != log.events.end());
        QCOMPARE(error->frame->as<DaemonFrame::Error>()->code, ErrorCode::unauthorized);
        // The frame comes before the state.
        QCOMPARE(log.events.back().kind, ConnectionEvent::Kind::state);
        QCOMPARE(log.events.back().state.kind, Kind::offline);

        // Sent after the stop. The link still shows one text at the end, the hello, so the frame
        // was dropped and no new socket was opened to carry it.
        connection.send(ClientFrame::Subscribe {.sessionId = QStringLiteral("s1")});
        QTest::qWait(600);
        QCOMPARE(tap.links().size(), size_t(1));
        QCOMPARE(tap.links()[0]->fromClient.size(), qsizetype(1));
        QCOMPARE(log.events.back().state.kind, Kind::offline);
        // No timer object is left under the connection, so nothing remains that could start
        // another attempt later.
        QVERIFY(connection.findChildren<QTimer *>().isEmpty());
        // A refusal stops the connection but does not finish it. The finished event belongs to
        // close(), so an owner that waits for finished still has to call close().
        QCOMPARE(log.count([](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::finished; }), 0);
    }

    void unpairedStopsForGoodAndOtherErrorsPassThrough()
    {
        startStandin();
        DaemonConnection connection({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);

        // An unknown session is an error of another code: passed on, nothing else changes.
        connection.send(ClientFrame::Subscribe {.sessionId = QStringLiteral("nope")});
        QTRY_COMPARE(log.frames<DaemonFrame::Error>(), 1);
        QCOMPARE(connection.state().kind, Kind::connected);

        connection.send(ClientFrame::Unpair {});
        QTRY_COMPARE(log.frames<DaemonFrame::Unpaired>(), 1);
        // The answer to Unpair comes as a frame first and the connection then goes offline by
        // itself, without a close() from the owner. The state event is the last one in the log, so
        // no reconnecting follows it.
        QTRY_COMPARE(connection.state().kind, Kind::offline);
        QCOMPARE(log.events.back().state.kind, Kind::offline);

        // The service has forgotten the token: a new connection is refused.
        DaemonConnection again({local(m_standin->wsPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog againLog(&again);
        again.start();
        QTRY_COMPARE_WITH_TIMEOUT(againLog.frames<DaemonFrame::Error>(), 1, 5000);
        QTRY_COMPARE(again.state().kind, Kind::offline);
    }

    void closeEndsTheStreamAndCancelsAPendingWait()
    {
        startStandin();
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);

        m_standin->kill();
        QTRY_COMPARE_WITH_TIMEOUT(log.states(Kind::reconnecting), 1, 5000);
        // Taken while the connection is waiting to try again. The tap stays up though the service
        // behind it is dead, so a further attempt would show as one more link.
        const size_t links = tap.links().size();
        connection.close();
        QTRY_COMPARE(log.events.back().kind, ConnectionEvent::Kind::finished);
        const size_t count = log.events.size();
        // close() leaves two events at the end, offline and then finished. The count is kept to
        // show that nothing is added after them.
        QCOMPARE(log.events[count - 2].state.kind, Kind::offline);
        // One first back-off and 300 ms more, so the wait that was pending when close() was called
        // would have run out by now if it had not been cancelled.
        QTest::qWait(int(quickTimings().backoff(1).count()) + 300);
        QCOMPARE(tap.links().size(), links);
        QCOMPARE(log.events.size(), count);
        connection.send(ClientFrame::Subscribe {.sessionId = QStringLiteral("s1")});
        connection.close(); // harmless the second time
        QTest::qWait(50);
        QCOMPARE(log.events.size(), count);
    }

    void droppingTheConnectionRightAfterCloseStillSaysGoingAway()
    {
        startStandin();
        WsTap tap(m_standin->wsPort());
        auto connection = std::make_unique<DaemonConnection>(std::vector<ConnectionRoute> {local(tap.port())}, QStringLiteral("test-token"),
                                                             testClient(), quickTimings());
        EventLog log(connection.get());
        connection->start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        connection->close();
        // Destroyed in the same turn as close(), with no event loop in between. The close frame
        // must therefore be on its way without needing the connection object any longer, and the
        // tap sees 1001 instead of a socket that just broke off.
        connection.reset();
        QTRY_COMPARE(tap.links()[0]->clientCloseCode, 1001);
    }

    void startWhileConnectedOpensAFreshSocket()
    {
        startStandin();
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        // A second start() does not keep the open socket: it says going away on the old one and
        // opens another. The second welcome and the second link show the new socket.
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 2, 5000);
        QCOMPARE(tap.links().size(), size_t(2));
        QTRY_COMPARE(tap.links()[0]->clientCloseCode, 1001);
        // The old socket object may outlive its close for a while, so the count is waited for. It
        // has to come down to one again, or every restart would leave an object behind.
        QTRY_COMPARE(connection.findChildren<WebSocketClient *>().size(), qsizetype(1));
    }

    void startDuringAWaitConnectsAtOnce()
    {
        startStandin();
        const quint16 port = m_standin->wsPort();
        WsTap tap(port);
        ConnectionTimings timings = quickTimings();
        // Long enough to tell the two cases apart: a start() that honoured the running wait would
        // need about 3 seconds, while one that connects at once stays under the 2 seconds checked
        // below.
        timings.backoffStep = std::chrono::milliseconds(3000);
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), timings);
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 1, 5000);
        m_standin->kill();
        QTRY_COMPARE_WITH_TIMEOUT(log.states(Kind::reconnecting), 1, 5000);
        // The service has to return on the port it had, because the tap was given that port when
        // it was made.
        QVERIFY(m_standin->start({jq(kScript), {}, port}));
        const qint64 startedAt = log.elapsed();
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 2, 5000);
        QVERIFY(log.elapsed() - startedAt < 2000);
        // The earlier wait ends, finds a socket and does nothing.
        QTest::qWait(3200);
        QCOMPARE(tap.links().size(), size_t(2));
        QCOMPARE(log.frames<DaemonFrame::Welcome>(), 2);
        QCOMPARE(connection.state().kind, Kind::connected);
    }

    void oversizedMessageFailsTheSocket()
    {
        QWebSocketServer server(QStringLiteral("big"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&server, &QWebSocketServer::newConnection, this, [&server, &connections] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            // Only the first socket gets the oversized text. The second one is left alone after
            // its welcome, so the test can show both the failure and the recovery.
            const bool first = ++connections == 1;
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer, first](const QString &) {
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'welcome','protocol':1,'daemon':{'id':'big','name':'Big','version':'0.1.10'}}")));
                // 16 characters above the limit. Each x is one byte in UTF-8, so the number of
                // characters is also the size of the message.
                if (first)
                    peer->sendTextMessage(QString(int(DaemonConnection::kMaxMessageBytes) + 16, QLatin1Char('x')));
            });
        });
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.states(Kind::reconnecting), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::Welcome>(), 2, 10000);
    }

    void oddMessagesAreSkippedAndBinaryTextIsRead()
    {
        // A hand-written peer: it answers the hello with a run of messages of every odd kind.
        QWebSocketServer server(QStringLiteral("odd"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QWebSocketServer::newConnection, this, [&server] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer](const QString &) {
                // FF and FE occur in no valid UTF-8 text. The length is given by hand, so the
                // array holds exactly these three bytes.
                peer->sendBinaryMessage(QByteArray("\xff\xfe{", 3));
                peer->sendTextMessage(QStringLiteral("not a frame"));
                // Type names are matched exactly: with a capital W this is no welcome and must not
                // make the connection connected.
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'Welcome','protocol':1}")));
                // An error before the welcome, with a code other than unauthorized: it is passed
                // to the owner and the connection goes on waiting for its welcome.
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'error','code':'bad_frame','message':'no'}")));
                // The welcome comes as a binary message. It must count like a text one, since the
                // rest of the test depends on the connected state it brings.
                peer->sendBinaryMessage(jq("{'type':'welcome','protocol':1,'daemon':{'id':'odd','name':'Odd','version':'0.1.10'}}"));
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'pong','t':1.5}")));
                // The last message doubles as the end mark: frames arrive in order, so once this
                // one is in the log, all the odd ones before it have been dealt with.
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'x'}")));
            });
        });
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(log.frames<DaemonFrame::SessionRemoved>(), 1, 5000);
        std::vector<QString> frames;
        for (const auto &e : log.events)
            if (e.frame)
                frames.push_back(e.frame->type());
        // Three of the seven messages come through. The broken bytes, the text that is no frame
        // and the wrongly spelt welcome leave no trace, and the pong is not passed on as a frame.
        QCOMPARE(frames, (std::vector<QString> {QStringLiteral("error"), QStringLiteral("welcome"), QStringLiteral("session.removed")}));
        QCOMPARE(connection.state().kind, Kind::connected);
        QCOMPARE(connection.state().daemon->id, QStringLiteral("odd"));
        // A pong that answers no ping measures nothing.
        QCOMPARE(log.count([](const ConnectionEvent &e) { return e.kind == ConnectionEvent::Kind::latency; }), 0);
    }

    // Frames that keep a slow owner busy are handed over across turns of the event loop, in
    // their order, so that work waiting in the loop (the person's keys, paints) runs between.
    void aFloodOfFramesLetsTheLoopTurnBetween()
    {
        QWebSocketServer server(QStringLiteral("flood"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Eight frames at 10 ms each keep the owner busy for 80 ms, which must be long enough to
        // make the connection give the loop a turn before the last of them.
        constexpr int count = 8;
        connect(&server, &QWebSocketServer::newConnection, this, [&server] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer](const QString &) {
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'welcome','protocol':1,'daemon':{'id':'f','name':'Flood','version':'0.1.10'}}")));
                for (int i = 0; i < count; ++i)
                    peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'s%1'}")).arg(i));
            });
        });
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        QStringList order;
        bool asked = false;
        connect(&connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            const auto *removed = frame.as<DaemonFrame::SessionRemoved>();
            if (!removed)
                return;
            order << removed->sessionId;
            // Posted once, while the first frame is being handled. The queued call can run only
            // when control returns to the event loop, so its place in the list shows when that
            // happened.
            if (!std::exchange(asked, true))
                QMetaObject::invokeMethod(this, [&order] { order << QStringLiteral("loop"); }, Qt::QueuedConnection);
            // An owner that takes a while over each frame.
            QThread::msleep(10);
        });
        connection.start();
        // Eight session ids and the one loop entry. The frames are then compared without that
        // entry, as its exact place is left open.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), count + 1, 5000);
        QStringList frames = order;
        frames.removeAll(QStringLiteral("loop"));
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << QStringLiteral("s%1").arg(i);
        QCOMPARE(frames, expected);
        // Handing over all frames in one turn would put the entry last, at index 8. Any smaller
        // index means that the loop ran between two frames.
        QVERIFY2(order.indexOf(QStringLiteral("loop")) < count, qPrintable(order.join(u' ')));
    }

    // A pong counts in its place among the frames: a service that answers each ping at once,
    // behind a run of frames the owner takes its time over, is measured from the ping to the
    // moment the owner has taken the frames before the pong, not to the pong's arrival.
    void aPongCountsOnceTheFramesAheadOfItAreTaken()
    {
        QWebSocketServer server(QStringLiteral("pong"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // 200 frames at 2 ms each take the owner at least 400 ms, far more than a loopback round
        // trip, so a pong counted on arrival would stand out clearly.
        constexpr int ahead = 200;
        connect(&server, &QWebSocketServer::newConnection, this, [&server] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer](const QString &text) {
                const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
                if (frame.value(QLatin1String("type")).toString() == QLatin1String("hello")) {
                    peer->sendTextMessage(QString::fromUtf8(jq("{'type':'welcome','protocol':1,'daemon':{'id':'p','name':'Pong','version':'0.1.10'}}")));
                    return;
                }
                if (frame.value(QLatin1String("type")).toString() != QLatin1String("ping"))
                    return;
                for (int i = 0; i < ahead; ++i)
                    peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'s%1'}")).arg(i));
                // The ping's own t is sent back unchanged, as a pong that answers no ping measures
                // nothing.
                const QJsonObject pong {{QStringLiteral("type"), QStringLiteral("pong")}, {QStringLiteral("t"), frame.value(QLatin1String("t"))}};
                peer->sendTextMessage(QString::fromUtf8(QJsonDocument(pong).toJson(QJsonDocument::Compact)));
            });
        });
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        int taken = 0;
        // The count of frames is stored together with the time, because it shows where in the
        // stream the latency was told, which the time alone does not.
        std::vector<std::pair<int, double>> latencies; // frames taken when each latency came, and it
        connect(&connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            if (!frame.is<DaemonFrame::SessionRemoved>())
                return;
            ++taken;
            // An owner that takes a while over each frame.
            QThread::msleep(2);
        });
        connect(&connection, &DaemonConnection::latencyMeasured, this, [&](double seconds) { latencies.emplace_back(taken, seconds); });
        connection.start();
        QTRY_VERIFY_WITH_TIMEOUT(latencies.size() >= 2, 15000);
        for (const auto &[framesTaken, seconds] : latencies) {
            // A latency may come only between two full runs, when 200 or 400 frames have been
            // taken, not at 137. A count of 0 would pass this check too; the check on the time
            // below catches that case.
            QCOMPARE(framesTaken % ahead, 0);
            // 200 times 0.002 s is 0.4 s; a tenth is taken off for rounding, so each measurement
            // must be at least 0.36 s.
            QVERIFY2(seconds >= ahead * 0.002 * 0.9, qPrintable(QString::number(seconds)));
        }
        QCOMPARE(connection.state().kind, Kind::connected);
    }

    // A message of megabytes is decoded away from the main thread; it and the frames around it
    // still arrive in the order they were sent, and a long text that is no frame is dropped
    // without taking the next frame with it.
    void longMessagesKeepTheirPlace()
    {
        QWebSocketServer server(QStringLiteral("long"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // 308,200 characters. The length is compared at the end, so a title that was cut off on
        // its way would be noticed.
        const QString title = QString(300 * 1024 + 1000, QLatin1Char('t'));
        connect(&server, &QWebSocketServer::newConnection, this, [&server, title] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer, title](const QString &) {
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'welcome','protocol':1,'daemon':{'id':'l','name':'Long','version':'0.1.10'}}")));
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'s0'}")));
                // Long, but no frame. It sits between s0 and s1 so that both dropping it and
                // keeping its neighbours in order are tested.
                peer->sendTextMessage(QString(300 * 1024 + 10, QLatin1Char('x')));
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'s1'}")));
                peer->sendTextMessage(QString::fromUtf8(jq(
                    "{'type':'sessions','sessions':[{'id':'big','name':'big','agent':'claude','cwd':'/home/demo/src/big',"
                    "'status':'idle','statusSince':'2026-12-20T04:00:00.000Z','lastLine':'Done','title':'%1',"
                    "'createdAt':'2026-12-20T03:00:00.000Z','order':0}]}")).arg(title));
                // A short frame directly behind the long one. It is ready much sooner, so it would
                // overtake the sessions frame if frames were handed over as soon as they were
                // decoded.
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'s2'}")));
            });
        });
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        QStringList order;
        connect(&connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            if (const auto *removed = frame.as<DaemonFrame::SessionRemoved>())
                order << removed->sessionId;
            else if (const auto *sessions = frame.as<DaemonFrame::Sessions>())
                for (const Session &session : sessions->sessions)
                    order << session.id + QStringLiteral(":%1").arg(session.title.value_or(QString()).size());
        });
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 10000);
        // The size is part of the entry for the long frame, so one comparison checks the order,
        // the dropped text and the complete title.
        QCOMPARE(order, (QStringList {QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("big:%1").arg(title.size()), QStringLiteral("s2")}));
        QCOMPARE(connection.state().kind, Kind::connected);
    }

    // Terminal output taken by the connection's output route: fed on the reader's thread, never
    // handed over as frames; the owner hears of it in words in their place around the stream's
    // term.closed, with the reset; a stream the route leaves to the owner still comes as
    // frames, and one it drops comes nowhere.
    void routedOutputIsFedOnTheReaderAndToldInItsPlace()
    {
        QWebSocketServer server(QStringLiteral("routed"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QWebSocketServer::newConnection, this, [&server] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer](const QString &) {
                // The data field is base64 on the wire, while the route and the owner get it
                // decoded, so the expected lists below hold the plain words.
                const auto output = [](const char *session, const char *data, bool reset) {
                    return QStringLiteral("{\"type\":\"term.output\",\"sessionId\":\"%1\",\"data\":\"%2\",\"reset\":%3}")
                        .arg(QLatin1String(session), QString::fromLatin1(QByteArray(data).toBase64()), QLatin1String(reset ? "true" : "false"));
                };
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'welcome','protocol':1,'daemon':{'id':'r','name':'Routed','version':'0.1.10'}}")));
                // Three sessions for the three answers of the route: A is fed, B is left to the
                // owner and Z is dropped. They are mixed so that batching must keep them apart.
                peer->sendTextMessage(output("A", "one", false));
                peer->sendTextMessage(output("B", "x", false));
                peer->sendTextMessage(output("Z", "z", false));
                peer->sendTextMessage(output("A", "two", false));
                // Splits the output of A into two halves. The words about one and two have to be
                // told before this frame, and those about three and new after it.
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'term.closed','sessionId':'A','reason':'exited'}")));
                peer->sendTextMessage(output("A", "three", false));
                peer->sendTextMessage(output("A", "new", true));
                // Marks the end of the stream: when the owner hears of it, everything sent before
                // it has been told or dropped.
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'session.removed','sessionId':'end'}")));
            });
        });

        struct Route final : DaemonConnection::OutputRoute {
            // Guards fed and onMain, which are written on the reader's thread and read by the test
            // on the main thread.
            std::mutex mutex;
            QStringList fed;
            bool onMain = false;
            const QUuid token = QUuid::createUuid();
            // Takes a batch of any size and returns one answer for each output, in the same order,
            // so the answers can be matched by position. The test does not depend on how the
            // outputs are grouped into batches.
            std::vector<Routing> route(const std::vector<const DaemonFrame::TermOutput *> &outputs) override
            {
                std::lock_guard lock(mutex);
                onMain = onMain || QThread::currentThread() == qApp->thread();
                std::vector<Routing> answers;
                for (const DaemonFrame::TermOutput *o : outputs) {
                    if (o->sessionId == QLatin1String("A")) {
                        // The mark added to the text records the reset flag along with the data,
                        // so new! shows that the flag reached the route with the right output.
                        fed << QString::fromUtf8(o->data) + QLatin1String(o->reset ? "!" : "");
                        answers.push_back({Routing::fed, token});
                    } else {
                        answers.push_back({o->sessionId == QLatin1String("B") ? Routing::owner : Routing::dropped, {}});
                    }
                }
                return answers;
            }
        };
        // Shared, because the test still reads what was fed after the connection has been given
        // the route.
        const auto route = std::make_shared<Route>();
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        // Set before start(), so that the very first output already meets the route.
        connection.setOutputRoute(route);
        QStringList heard;
        // One signal may stand for several frames, so the test adds up the frames it tells of and
        // does not count the signals.
        int before = 0, after = 0; // A's frames told before and after its term.closed
        bool closed = false, resetAfter = false, tokenKept = true;
        connect(&connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            if (const auto *o = frame.as<DaemonFrame::TermOutput>())
                heard << o->sessionId + QLatin1Char(' ') + QString::fromUtf8(o->data);
            else if (frame.is<DaemonFrame::TermClosed>())
                closed = true;
            else if (frame.is<DaemonFrame::SessionRemoved>())
                heard << QStringLiteral("end");
        });
        connect(&connection, &DaemonConnection::outputRouted, this, [&](const QString &session, const QUuid &token, bool reset, int frames) {
            QCOMPARE(session, QStringLiteral("A"));
            // The signal carries the token the route returned with its answer. Checking it on
            // every signal shows that it is handed back unchanged.
            tokenKept = tokenKept && token == route->token;
            (closed ? after : before) += frames;
            resetAfter = resetAfter || (closed && reset);
        });
        connection.start();
        QTRY_VERIFY_WITH_TIMEOUT(heard.contains(QStringLiteral("end")), 10000);
        // Only B appears as output frames. A is missing because it was fed and Z because it was
        // dropped, though both were sent between the same two ends.
        QCOMPARE(heard, (QStringList {QStringLiteral("B x"), QStringLiteral("end")}));
        // one and two before the close, three and new after it. If the connection had joined the
        // words across the term.closed frame, the four would be split differently.
        QCOMPARE(before, 2);
        QCOMPARE(after, 2);
        QVERIFY(resetAfter);
        QVERIFY(tokenKept);
        // The reader's thread may still be alive, so even the final look at the list is taken
        // under the lock.
        std::lock_guard lock(route->mutex);
        QCOMPARE(route->fed, (QStringList {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("new!")}));
        QVERIFY(!route->onMain);
        // All that was counted as waiting has been taken off again, including the output that was
        // dropped or fed and did not reach the owner as a frame.
        QCOMPARE(connection.backlogBytes(), qint64(0));
    }

    // A service that sends a backlog of long texts (each read on the reader's thread), then its
    // last word, and closes: the last word is acted on after the backlog, so a refused token or
    // a forgotten pairing stops the connection, and it never connects again with its token.
    void theLastWordBehindABacklogIsActedOn_data()
    {
        // The text of the service's last message, sent as it stands after the backlog.
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("closeFrame"); // the service ends with a close frame, or drops the socket after its writes

        const QString refused = QString::fromUtf8(jq("{'type':'error','code':'unauthorized','message':'This token is not paired.'}"));
        const QString unpaired = QString::fromUtf8(jq("{'type':'unpaired'}"));
        QTest::newRow("a refused token, then a close") << refused << true;
        QTest::newRow("a refused token, then the socket ends") << refused << false;
        QTest::newRow("unpaired, then a close") << unpaired << true;
    }

    void theLastWordBehindABacklogIsActedOn()
    {
        QFETCH(QString, last);
        QFETCH(bool, closeFrame);
        QWebSocketServer server(QStringLiteral("last"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        connect(&server, &QWebSocketServer::newConnection, this, [&] {
            QWebSocket *peer = server.nextPendingConnection();
            peer->setParent(&server);
            ++connections;
            connect(peer, &QWebSocket::textMessageReceived, peer, [peer, last, closeFrame](const QString &) {
                peer->sendTextMessage(QString::fromUtf8(jq("{'type':'welcome','protocol':1,'daemon':{'id':'l','name':'Last','version':'0.1.10'}}")));
                // The pad field makes the text long without changing what it means. Both places
                // are filled in one call of arg.
                const QString removed = QString::fromUtf8(jq("{'type':'session.removed','sessionId':'%1','pad':'%2'}"));
                // Six texts of 3 MiB each, about 18 MiB together, so the end of the socket can be
                // noticed while much of the backlog is still being read.
                for (int i = 0; i < 6; ++i)
                    peer->sendTextMessage(removed.arg(QString::number(i), QString(3 * 1024 * 1024, QLatin1Char('x'))));
                peer->sendTextMessage(last);
                if (closeFrame) {
                    peer->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("bye"));
                } else {
                    // Ended once all is written: the stream ends behind the last word.
                    connect(peer, &QWebSocket::bytesWritten, peer, [peer] {
                        // Aborting earlier would throw away texts not yet written, and the last
                        // word with them. Waiting until nothing is left to write means the stream
                        // ends without a close frame but complete.
                        if (peer->bytesToWrite() == 0)
                            peer->abort();
                    });
                }
            });
        });
        DaemonConnection connection({local(server.serverPort())}, QStringLiteral("test-token"), testClient(), quickTimings());
        EventLog log(&connection);
        QStringList order;
        connect(&connection, &DaemonConnection::frameReceived, this, [&](const DaemonFrame &frame) {
            if (const auto *removed = frame.as<DaemonFrame::SessionRemoved>())
                order << removed->sessionId;
            else if (frame.is<DaemonFrame::Error>() || frame.is<DaemonFrame::Unpaired>())
                order << QStringLiteral("last");
        });
        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(connection.state().kind, Kind::offline, 20000);
        // The six texts of the backlog and the last word: none of them may be lost because the
        // socket has closed in the meantime.
        QTRY_COMPARE(order.size(), 7);
        QCOMPARE(order.last(), QStringLiteral("last"));
        // Stopped for good: no attempt follows in several rounds of the back-off.
        QTest::qWait(1500);
        // One connection in all, and no reconnecting state: the closed socket must not be taken
        // for an ordinary loss before the last word has been read.
        QCOMPARE(connections, 1);
        QCOMPARE(connection.state().kind, Kind::offline);
        QCOMPARE(log.states(Kind::reconnecting), 0);
    }

    void upgradeRequests()
    {
        // The request is built without a connection, from a route and the default timings, so
        // address and headers can be checked without any network.
        const auto lan = DaemonConnection::makeRequest(local(7788), ConnectionTimings {});
        QVERIFY(lan);
        QCOMPARE(lan->url().toString(), QStringLiteral("ws://127.0.0.1:7788/ws"));
        // A direct route sends no Authorization header in the upgrade request. The token goes in
        // the hello instead, as the first test shows.
        QVERIFY(!lan->hasRawHeader("Authorization"));
        QCOMPARE(lan->transferTimeout(), 60000);

        const auto relay = DaemonConnection::makeRequest(
            ConnectionRoute::relay(RelayInfo {QStringLiteral("https://relay.example/base/"), QStringLiteral("abc")}, QStringLiteral("f00d"), QStringLiteral("key")),
            ConnectionTimings {});
        QVERIFY(relay);
        // https becomes wss, the path of the base address is kept, its closing slash does not turn
        // into a double one, and the id comes last.
        QCOMPARE(relay->url().toString(), QStringLiteral("wss://relay.example/base/v1/connect/abc"));
        // The header carries the relay's own access value, the route's second argument, and not
        // the token that the connection presents to the service.
        QCOMPARE(relay->rawHeader("Authorization"), QByteArray("Bearer f00d"));
        QCOMPARE(relay->transferTimeout(), 60000);
    }
};

// Runs the tests with a QCoreApplication, so there is an event loop for sockets and timers but no
// display is needed.
QTEST_GUILESS_MAIN(TestDaemonConnection)
#include "test_daemon_connection.moc"
