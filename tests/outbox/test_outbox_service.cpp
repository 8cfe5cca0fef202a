// The outbox and the terminal streams against the stand-in service, over a real loopback
// WebSocket: what the service receives, and what its answers do to the outbox.

#include "../connection/ConnectionPeers.h"
#include "../connection/EventLog.h"
#include "Connection/DaemonConnection.h"
#include "Link/LinkClock.h"
#include "Link/Outbox.h"
#include "Link/TermQueue.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;
using ConnKind = DaemonConnection::State::Kind;
using PromptKind = OutgoingPrompt::State::Kind;

namespace {

// daemonExtra is spliced in straight after the name member, so when it is not empty it must begin
// with a comma, as ",'inputSent':0" does.
QByteArray script(const char *daemonExtra)
{
    QByteArray s = jq("{'daemon':{'id':'standin-outbox','name':'Test Box'");
    s += jq(daemonExtra);
    s += jq("},'tokens':['test-token'],"
            "'sessions':[{'session':{'id':'s1','name':'api','agent':'shell','cwd':'/tmp/api','status':'idle',"
            "'statusSince':'now-5m','lastLine':'$ ls','createdAt':'now-1h'}}]}");
    return s;
}

// The part of a link that feeds the outbox and the streams from one connection's events. Its
// view of the connection's state can be held back, as a link's lags behind its connection
// until the queued state event reaches it.
class LinkWiring {
public:
    explicit LinkWiring(DaemonConnection *connection) : m_connection(connection)
    {
        // The hooks read this object's fields at each call, so a test changes what the outbox sees
        // just by changing connected or acknowledges.
        outbox = std::make_unique<OutboxSender>(
            OutboxSender::Hooks {
                .send = [this](const ClientFrame &f) {
                    // This asks the connection itself, not the link's lagging connected flag. In
                    // the gap between the two, a send returns false and the prompt goes on waiting
                    // instead of being taken as sent.
                    if (m_connection->state().kind != ConnKind::connected)
                        return false;
                    m_connection->send(f);
                    // Input frames carry an id only when the service acknowledges them; without
                    // one, the text stands in for it in the log. The outbox must send nothing but
                    // Input frames here, since the result of as() is dereferenced unchecked.
                    log << QStringLiteral("send ") + f.as<ClientFrame::Input>()->id.value_or(f.as<ClientFrame::Input>()->text);
                    return true;
                },
                .isConnected = [this] { return connected; },
                .acknowledgesInput = [this] { return acknowledges; },
            },
            &clock);
        // Unlike the outbox's hook, this one reports nothing back: a terminal frame is handed over
        // and forgotten, and what was typed before a loss is not repeated.
        terms = std::make_unique<TermStreams>(TermStreams::Hooks {
            .send = [this](const ClientFrame &f) { m_connection->send(f); },
            .isConnected = [this] { return connected; },
            .hasConnection = [] { return true; },
        });
        // States and frames go into the same held list, so their order relative to each other is
        // kept for release().
        QObject::connect(connection, &DaemonConnection::stateChanged, connection, [this](const DaemonConnection::State &s) {
            if (holding)
                held.push_back(s);
            else
                apply(s);
        });
        QObject::connect(connection, &DaemonConnection::frameReceived, connection, [this](const DaemonFrame &f) {
            if (holding)
                held.push_back(f);
            else
                apply(f);
        });
    }

    // True once a state other than connected waits among the held events: the connection's
    // own state() changes at once, but its event reaches the link a turn of the loop later.
    bool holdsLostConnection() const
    {
        return std::any_of(held.begin(), held.end(), [](const auto &event) {
            const auto *state = std::get_if<DaemonConnection::State>(&event);
            return state && state->kind != ConnKind::connected;
        });
    }

    void release()
    {
        // Both steps come before the first apply(): with holding off and the list swapped out, an
        // event that arrives while the old ones are applied is applied directly and cannot grow
        // the vector being walked.
        holding = false;
        for (auto &event : std::exchange(held, {}))
            std::visit([this](const auto &e) { apply(e); }, event);
    }

    // Time moves only when a test advances it. It is declared before the outbox, which keeps a
    // pointer to it, so it is also destroyed after it.
    ManualClock clock;
    std::unique_ptr<OutboxSender> outbox;
    std::unique_ptr<TermStreams> terms;
    // The link's view, set only in apply(); it may still be true after the connection has dropped.
    bool connected = false;
    bool acknowledges = false;
    bool holding = false;
    int welcomes = 0;
    QStringList log;

private:
    void apply(const DaemonConnection::State &s)
    {
        connected = s.kind == ConnKind::connected;
        if (!connected) {
            // A prompt in flight has no answer coming any more, so it goes back to waiting for the
            // next welcome. Queued terminal frames are dropped instead, and reopen() starts the
            // streams afresh.
            outbox->requeueSending();
            terms->clearQueue();
        }
    }
    void apply(const DaemonFrame &f)
    {
        if (const auto *welcome = f.as<DaemonFrame::Welcome>()) {
            ++welcomes;
            // This has to be set before flush(), which reads it through the hook to choose between
            // sending one prompt and waiting for its answer, and sending them all. Sending hangs
            // on the welcome and not on the connected state, because only the welcome tells which
            // it is.
            acknowledges = welcome->daemon.inputSent == 1;
            terms->reopen(true);
            outbox->flush();
        } else if (const auto *sent = f.as<DaemonFrame::InputSent>()) {
            log << QStringLiteral("ack ") + sent->id;
            outbox->acknowledge(sent->id);
        } else if (const auto *error = f.as<DaemonFrame::Error>()) {
            // An error concerns the outbox only if it refers to an input and names its id; others
            // are passed over, as they cannot be matched to a prompt.
            if (error->ref == QStringLiteral("input") && error->id) {
                log << QStringLiteral("refused ") + *error->id;
                outbox->refuse(*error->id, error->message);
            }
        }
    }

    DaemonConnection *m_connection;
    std::vector<std::variant<DaemonConnection::State, DaemonFrame>> held;
};

// Gathers over all connections the tap has seen, in order, so counts run on across a reconnect:
// three inputs before a loss and one after it make four.
QList<QJsonObject> written(const WsTap &tap, const QString &type)
{
    QList<QJsonObject> out;
    for (const auto &link : tap.links())
        for (const QString &text : link->fromClient) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.value(QLatin1String("type")).toString() == type)
                out << o;
        }
    return out;
}

ConnectionRoute local(quint16 port)
{
    return ConnectionRoute::lan(Endpoint {QStringLiteral("127.0.0.1"), port}, std::nullopt);
}

} // namespace

class TestOutboxService : public QObject {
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
        // The service uses the directory, so it goes first.
        m_standin.reset();
        m_dir.reset();
    }

    void acknowledgedPromptsGoOneAtATime()
    {
        QVERIFY(m_standin->start({script(""), {}, 0}));
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), quickTimings());
        LinkWiring link(&connection);

        // Queued before the connection starts, so all three are waiting when the welcome arrives
        // and their order on the wire is the outbox's doing.
        const QString a = *link.outbox->enqueue("s1", "first");
        const QString b = *link.outbox->enqueue("s1", "second");
        const QString refused = *link.outbox->enqueue("gone", "third");
        QVERIFY(link.outbox->outbox().prompts.at(0).isShown);

        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(link.log.size(), 6, 5000);
        // Each prompt goes out only once the one before it was answered.
        QCOMPARE(link.log, (QStringList {"send " + a, "ack " + a, "send " + b, "ack " + b, "send " + refused, "refused " + refused}));

        const QList<QJsonObject> inputs = written(tap, "input");
        QCOMPARE(inputs.size(), 3);
        // Compared as objects, so the order of members does not matter, but an extra or absent
        // member does.
        QCOMPARE(inputs[0], QJsonDocument::fromJson(jq("{'id':'") + a.toUtf8() + jq("','sessionId':'s1','submit':true,'text':'first','type':'input'}")).object());
        QCOMPARE(inputs[1].value("id").toString(), b);

        const auto &prompts = link.outbox->outbox().prompts;
        QCOMPARE(prompts.size(), size_t(3));
        QCOMPARE(prompts[0].caption("Test Box", true), QStringLiteral("Sent"));
        QCOMPARE(prompts[1].caption("Test Box", true), QStringLiteral("Sent"));
        QCOMPARE(prompts[2].caption("Test Box", true), QStringLiteral(u"Not sent \u00B7 There is no session gone."));

        // Sent prompts leave the list some time after they are acknowledged, and two seconds is
        // enough for that. The refused one stays, so its text is not lost.
        link.clock.advance(2s);
        QCOMPARE(link.outbox->outbox().prompts.size(), size_t(1));
        QCOMPARE(link.outbox->outbox().prompts[0].id, refused);
        connection.close();
    }

    void terminalFramesReachTheServiceInOrder()
    {
        QVERIFY(m_standin->start({script(""), {}, 0}));
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), quickTimings());
        LinkWiring link(&connection);
        QStringList output;
        // Registered before there is a connection: only the registration and its size are kept,
        // and the welcome's reopen() turns them into a term.open.
        link.terms->registerStream("s1", TermSink {.output = [&](const QByteArray &d, bool) { output << QString::fromUtf8(d); }, .closed = {}}, 80, 24);
        link.terms->resize("s1", 100, 30); // recorded while disconnected

        connection.start();
        // Input typed before the link is connected would be dropped, so the keys wait for the
        // welcome.
        QTRY_COMPARE_WITH_TIMEOUT(link.welcomes, 1, 5000);
        link.terms->sendInput("s1", "l");
        link.terms->sendInput("s1", "s");
        link.terms->sendInput("s1", "\r");
        link.terms->resize("s1", 120, 40);
        // The size change was queued last, so once it has arrived everything before it has too.
        QTRY_COMPARE_WITH_TIMEOUT(written(tap, "term.resize").size(), 1, 5000);

        QStringList terminal;
        for (const QString &text : tap.links()[0]->fromClient)
            if (text.contains(QLatin1String("\"term.")))
                terminal << text;
        // The open carries 100 x 30, the size recorded while disconnected, so no separate resize
        // precedes it. The three keys were typed in one turn of the loop and left as one frame:
        // bHMN is base64 for "ls\r".
        QCOMPARE(terminal, (QStringList {
                               QString::fromUtf8(jq("{'cols':100,'rows':30,'sessionId':'s1','type':'term.open'}")),
                               QString::fromUtf8(jq("{'data':'bHMN','sessionId':'s1','type':'term.input'}")),
                               QString::fromUtf8(jq("{'cols':120,'rows':40,'sessionId':'s1','type':'term.resize'}")),
                           }));
        connection.close();
    }

    void unacknowledgedPromptsAreSentAtOnce()
    {
        // With inputSent at 0 the welcome leaves acknowledges false, so no prompt waits for an
        // answer to the one before.
        QVERIFY(m_standin->start({script(",'inputSent':0"), {}, 0}));
        WsTap tap(m_standin->wsPort());
        DaemonConnection connection({local(tap.port())}, QStringLiteral("test-token"), testClient(), quickTimings());
        LinkWiring link(&connection);
        link.outbox->enqueue("s1", "one");
        link.outbox->enqueue("s1", "two");
        link.outbox->enqueue("s1", "three");

        connection.start();
        QTRY_COMPARE_WITH_TIMEOUT(written(tap, "input").size(), 3, 5000);
        QVERIFY(!link.acknowledges);
        const QList<QJsonObject> inputs = written(tap, "input");
        // There is no id member, as no answer will refer to it.
        QCOMPARE(inputs[0], QJsonDocument::fromJson(jq("{'sessionId':'s1','submit':true,'text':'one','type':'input'}")).object());
        QCOMPARE(inputs[1].value("text").toString(), QStringLiteral("two"));
        QCOMPARE(inputs[2].value("text").toString(), QStringLiteral("three"));
        // With no answer to wait for, a prompt counts as sent as soon as the send hook returns
        // true.
        for (const auto &p : link.outbox->outbox().prompts)
            QCOMPARE(p.state.kind, PromptKind::sent);
        link.clock.advance(2s);
        QVERIFY(link.outbox->outbox().prompts.empty());

        // The service goes away; before the link has taken the news, a prompt is typed. Its
        // frame is not written, so it must not read "Sent": it waits for the next welcome.
        link.holding = true;
        // Holding is switched on before the kill, so the loss cannot slip through to the link.
        m_standin->kill();
        QTRY_VERIFY_WITH_TIMEOUT(link.holdsLostConnection(), 5000);
        QVERIFY(link.connected);
        // The outbox believes it is connected and tries to send; the hook finds the connection
        // down and returns false.
        const QString late = *link.outbox->enqueue("s1", "late");
        QCOMPARE(link.outbox->outbox().prompts.size(), size_t(1));
        QCOMPARE(link.outbox->outbox().prompts[0].state.kind, PromptKind::waiting);
        QVERIFY(link.outbox->outbox().prompts[0].isShown);
        // A prompt marked sent would have left the list after two seconds, as the first three did;
        // five seconds show that this one was not.
        link.clock.advance(5s);
        QCOMPARE(link.outbox->outbox().prompts.size(), size_t(1));

        link.release();
        QVERIFY(!link.connected);
        QCOMPARE(link.outbox->outbox().prompts[0].caption("Test Box", false),
                 QStringLiteral(u"Waiting for Test Box \u00B7 sends when it reconnects"));

        QVERIFY(m_standin->start({script(",'inputSent':0"), {}, 0}));
        // The restarted service may listen on another port. The connection keeps dialling the tap,
        // so only the tap's target has to change.
        tap.setTarget(m_standin->wsPort());
        QTRY_COMPARE_WITH_TIMEOUT(written(tap, "input").size(), 4, 10000);
        QCOMPARE(written(tap, "input").last().value("text").toString(), QStringLiteral("late"));
        // The same id shows that the waiting prompt itself was sent, not a copy of it.
        QCOMPARE(link.outbox->outbox().prompts[0].id, late);
        QCOMPARE(link.outbox->outbox().prompts[0].state.kind, PromptKind::sent);
        connection.close();
    }
};

QTEST_GUILESS_MAIN(TestOutboxService)
#include "test_outbox_service.moc"
