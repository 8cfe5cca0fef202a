// The link as the host of its clients and the carrier of the person's session commands, against
// the stand-in service and frames written by hand: a client of a kind the link has never heard
// of, attached to a link, takes its frames, the offers, its refusals and the sessions that went;
// a refusal of a command the link sent is the person's failure (the oldest command of its kind
// that nothing answered yet takes it), an End Session nobody answers says so, the application's
// own ends fail nobody, and a refusal that no command waits for is logged and goes no further.

#include "LinkPeers.h"

#include "Features/Plans/Model/MacPlans.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <map>
#include <set>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A made-up feature's client: the latest plan text of each session, kept apart from the plans
// feature's own client.
class PlanNotes : public LinkClient {
    Q_OBJECT

public:
    // Its requests wait for no answer.
    PlanNotes() : LinkClient(QStringLiteral("note_"), std::chrono::milliseconds::zero(), nullptr) { keepsIn(texts); }

    bool offers = false;
    int welcomes = 0;
    // Nothing shows its texts: any may go.
    HeldStore<QString, QString> texts {sharedBudget(), {
        .name = QStringLiteral("plan notes"),
        .cap = [](QString &text) { held::cap(text); },
        .shows = [](const QString &) { return false; },
        .gaveBack = [this](const QString &) { emit changed(); },
    }};
    std::map<QString, QString> refusals;
    std::set<QString> gone;
    int losses = 0;

    bool receive(const DaemonFrame &frame) override
    {
        const auto *plan = frame.as<DaemonFrame::Plan>();
        if (!plan)
            return false;
        texts.put(plan->plan.sessionId, plan->plan.text);
        emit changed();
        return true;
    }
    void offered(const DaemonInfo &info) override
    {
        offers = DaemonInfo::offers(info.plans);
        ++welcomes;
        emit changed();
    }
    bool refused(const std::optional<QString> &ref, const std::optional<QString> &id, const QString &message) override
    {
        // Every refusal of a plan request is its own; a write's is kept by the write's id.
        if (!ref || !ref->startsWith(QLatin1String("plan.")))
            return false;
        if (*ref == QLatin1String("plan.write") && id) {
            refusals[*id] = message;
            emit changed();
        }
        return true;
    }
    void sessionGone(const QString &sessionId) override
    {
        gone.insert(sessionId);
        emit changed();
    }

protected:
    void dropConnectionState() override { ++losses; }

signals:
    void changed();
};

} // namespace

class TestLinkClients : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<LinkService> m_service;

    // Pushes the frames and then a group order of its own, and waits until the link has
    // applied that: every frame pushed before it has been dispatched by then.
    void pushAndWait(MacLink &link, QJsonArray frames)
    {
        static int marks = 0;
        const QString mark = QStringLiteral("mark-%1").arg(++marks);
        frames.append(typed("groups", {{QStringLiteral("order"), QJsonArray {mark}}}));
        m_service->push(frames);
        QTRY_VERIFY(link.groupOrder() && link.groupOrder()->size() == 1 && link.groupOrder()->front() == mark);
    }

private slots:
    void init() { m_service.reset(); }

    void aClientOfItsOwnKindTakesWhatIsItsOwn()
    {
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start(parse(jq("{'plans':1}")), QJsonArray {sessionJson("s1"), sessionJson("s2")}));
        MacLink link(m_service->record(), &m_clock);
        link.setConnectionTimings(fastTimings());
        auto *notes = new PlanNotes;
        QSignalSpy attached(&link, &MacLink::clientsChanged);
        link.attach(notes);
        QCOMPARE(attached.count(), 1);
        QCOMPARE(notes->parent(), &link);
        QCOMPARE(link.client<PlanNotes>(), notes);
        QVERIFY(!link.client<MacPlans>());
        QCOMPARE(notes->macId(), QStringLiteral("studio"));
        QCOMPARE(notes->mac(), QStringLiteral("Studio"));
        QVERIFY(!notes->isConnected());

        link.connect();
        QVERIFY(waitConnected(link));
        QTRY_COMPARE(notes->welcomes, 1);
        QVERIFY(notes->offers);
        QVERIFY(notes->isConnected());

        // What the client sends goes to the service through the link.
        notes->send(ClientFrame::PlanSubscribe {QStringLiteral("s2")});
        QTRY_COMPARE(m_service->received(QStringLiteral("plan.subscribe")).size(), 1);
        QCOMPARE(m_service->received(QStringLiteral("plan.subscribe")).first().toObject().value(QLatin1String("sessionId")).toString(),
                 QStringLiteral("s2"));

        pushAndWait(link, QJsonArray {
            parse(jq("{'type':'plan','sessionId':'s1','file':'plan.md','folder':'/home/me/.plans','text':'# Plan\\nfirst',"
                     "'modified':'2026-01-01T10:00:00.000Z','by':'agent','writing':false}")),
            parse(jq("{'type':'error','code':'bad_request','message':'That plan is being written.','ref':'plan.write','id':'w1'}")),
            parse(jq("{'type':'session.removed','sessionId':'s1'}")),
        });
        QVERIFY(notes->texts.find(QStringLiteral("s1")));
        QCOMPARE(*notes->texts.find(QStringLiteral("s1")), QStringLiteral("# Plan\nfirst"));
        QCOMPARE(notes->refusals.at(QStringLiteral("w1")), QStringLiteral("That plan is being written."));
        // The client took the refusal: it is not the computer's last error.
        QVERIFY(!link.lastError());
        QCOMPARE(notes->gone, (std::set<QString> {QStringLiteral("s1")}));

        // A client of the same kind takes over from the first.
        auto *second = new PlanNotes;
        link.attach(second);
        QCOMPARE(link.client<PlanNotes>(), second);
        QVERIFY(second->isConnected());

        m_service->drop();
        QTRY_COMPARE(second->losses, 1);
    }

    void aWaitedCommandsRefusalIsThePersons_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<LinkCommand>("command");
        QTest::newRow("End Session") << QStringLiteral("session.kill") << LinkCommand::endSession;
        QTest::newRow("move a session") << QStringLiteral("session.group") << LinkCommand::moveSession;
        QTest::newRow("rename a group") << QStringLiteral("group.rename") << LinkCommand::renameGroup;
    }

    void aWaitedCommandsRefusalIsThePersons()
    {
        QFETCH(QString, wire);
        QFETCH(LinkCommand, command);
        auto link = connectToNewService(m_service, &m_clock, parse(jq("{'groupNames':1}")),
                                        QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        QTRY_VERIFY(link->session(QStringLiteral("s1")));
        // The service takes the command without acting on it; the refusal is written by hand.
        m_service->quiet({wire});
        QSignalSpy failed(link.get(), &MacLink::commandFailed);

        switch (command) {
        case LinkCommand::endSession:
            QVERIFY(link->killSession(QStringLiteral("s1")));
            break;
        case LinkCommand::moveSession:
            QVERIFY(link->moveSession(QStringLiteral("s1"), QStringLiteral("g2"), 0));
            break;
        case LinkCommand::renameGroup:
            QVERIFY(link->renameGroup(QStringLiteral("g1"), QStringLiteral("Shop")));
            break;
        default:
            QFAIL("no such row");
        }
        QTRY_COMPARE(m_service->received(wire).size(), 1);
        QVERIFY(link->awaitsRefusal(command));

        const QString words = QStringLiteral("This computer is busy; try again in a moment.");
        pushAndWait(*link, QJsonArray {typed("error", {{QStringLiteral("code"), QStringLiteral("bad_request")},
                                                       {QStringLiteral("message"), words},
                                                       {QStringLiteral("ref"), wire}})});
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).value<LinkCommand>(), command);
        QCOMPARE(failed.at(0).at(1).toString(), words);
        QCOMPARE(link->lastError(), std::optional<QString>(words));
        QVERIFY(!link->awaitsRefusal(command));

        // A second refusal of the same kind answers nothing the link sent.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Studio refused a %1 that no request waits for: Again\\.$")
                                                    .arg(QRegularExpression::escape(wire))));
        pushAndWait(*link, QJsonArray {typed("error", {{QStringLiteral("code"), QStringLiteral("bad_request")},
                                                       {QStringLiteral("message"), QStringLiteral("Again.")},
                                                       {QStringLiteral("ref"), wire}})});
        QCOMPARE(failed.count(), 1);
    }

    void aRefusalNoCommandWaitsForIsLogged()
    {
        auto link = connectToNewService(m_service, &m_clock, {}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        QTRY_VERIFY(link->session(QStringLiteral("s1")));
        QSignalSpy failed(link.get(), &MacLink::commandFailed);

        // Nothing was asked.
        QTest::ignoreMessage(QtWarningMsg, "Studio refused a session.kill that no request waits for: No such session.");
        pushAndWait(*link, QJsonArray {parse(jq("{'type':'error','code':'not_found','message':'No such session.','ref':'session.kill'}"))});
        QCOMPARE(failed.count(), 0);
        QCOMPARE(link->lastError(), std::optional<QString>(QStringLiteral("No such session.")));

        // End Session asked and not answered within the wait: the person hears that the
        // computer did not answer; a refusal that comes after is nobody's.
        m_service->quiet({QStringLiteral("session.kill")});
        QSignalSpy ending(link.get(), &MacLink::endingChanged);
        QVERIFY(link->killSession(QStringLiteral("s1")));
        QTRY_COMPARE(m_service->received(QStringLiteral("session.kill")).size(), 1);
        QVERIFY(link->awaitsRefusal(LinkCommand::endSession));
        QVERIFY(link->isEnding(QStringLiteral("s1")));
        QVERIFY(!link->isEnding(QStringLiteral("s2")));
        QCOMPARE(ending.count(), 1);
        m_clock.advance(MacLink::kCommandRefusalWait - std::chrono::milliseconds(1));
        QVERIFY(link->isEnding(QStringLiteral("s1")));
        QCOMPARE(failed.count(), 0);
        m_clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!link->awaitsRefusal(LinkCommand::endSession));
        QVERIFY(!link->isEnding(QStringLiteral("s1")));
        QCOMPARE(ending.count(), 2);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).value<LinkCommand>(), LinkCommand::endSession);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("The computer did not answer. Try again."));
        QCOMPARE(link->lastError(), std::optional<QString>(QStringLiteral("The computer did not answer. Try again.")));
        QVERIFY(link->session(QStringLiteral("s1")));
        QTest::ignoreMessage(QtWarningMsg, "Studio refused a session.kill that no request waits for: Too late.");
        pushAndWait(*link, QJsonArray {parse(jq("{'type':'error','code':'bad_request','message':'Too late.','ref':'session.kill'}"))});
        QCOMPARE(failed.count(), 1);
    }

    // An end the service carries out is answered by the session's removal: nothing is said,
    // and a refusal that comes after is nobody's.
    void anAnsweredEndWaitsNoMore()
    {
        auto link = connectToNewService(m_service, &m_clock, {}, QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        QTRY_VERIFY(link->session(QStringLiteral("s1")));
        QSignalSpy failed(link.get(), &MacLink::commandFailed);
        QVERIFY(link->killSession(QStringLiteral("s1")));
        QVERIFY(link->isEnding(QStringLiteral("s1")));
        QTRY_VERIFY(!link->session(QStringLiteral("s1")));
        QVERIFY(!link->isEnding(QStringLiteral("s1")));
        QVERIFY(!link->awaitsRefusal(LinkCommand::endSession));
        m_clock.advance(MacLink::kCommandRefusalWait);
        QCOMPARE(failed.count(), 0);
    }

    // An end the application asks for itself fails nobody: neither its refusal nor its wait
    // running out is the person's to read, though its row shows it ending meanwhile.
    void theApplicationsOwnEndFailsNobody()
    {
        auto link = connectToNewService(m_service, &m_clock, {}, QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        QTRY_VERIFY(link->session(QStringLiteral("s1")));
        m_service->quiet({QStringLiteral("session.kill")});
        QSignalSpy failed(link.get(), &MacLink::commandFailed);
        QVERIFY(link->killSession(QStringLiteral("s1"), CommandAsker::application));
        QTRY_COMPARE(m_service->received(QStringLiteral("session.kill")).size(), 1);
        QVERIFY(link->isEnding(QStringLiteral("s1")));
        pushAndWait(*link, QJsonArray {parse(jq("{'type':'error','code':'bad_request','message':'Busy.','ref':'session.kill'}"))});
        QCOMPARE(failed.count(), 0);
        QVERIFY(!link->isEnding(QStringLiteral("s1")));
        QVERIFY(!link->awaitsRefusal(LinkCommand::endSession));

        QVERIFY(link->killSession(QStringLiteral("s2"), CommandAsker::application));
        QVERIFY(link->isEnding(QStringLiteral("s2")));
        m_clock.advance(MacLink::kCommandRefusalWait);
        QVERIFY(!link->isEnding(QStringLiteral("s2")));
        QCOMPARE(failed.count(), 0);
    }

    // Two renames of a group, the first answered by the service's record of the group, the
    // second refused: the refusal is the second's, which alone goes back.
    void aRefusalIsTheOldestUnansweredCommands()
    {
        QJsonObject s1 = sessionJson("s1");
        s1.insert(QStringLiteral("group"), QStringLiteral("g1"));
        auto link = connectToNewService(m_service, &m_clock, parse(jq("{'groupNames':1}")), QJsonArray {s1});
        QVERIFY(link);
        QTRY_VERIFY(link->session(QStringLiteral("s1")) && link->namesGroups());
        m_service->quiet({QStringLiteral("group.rename")});
        QSignalSpy failed(link.get(), &MacLink::commandFailed);
        QVERIFY(link->renameGroup(QStringLiteral("g1"), QStringLiteral("Shop")));
        QVERIFY(link->renameGroup(QStringLiteral("g1"), QStringLiteral("Mall")));
        QTRY_COMPARE(m_service->received(QStringLiteral("group.rename")).size(), 2);
        QCOMPARE(link->session(QStringLiteral("s1"))->groupName, std::optional<QString>(QStringLiteral("Mall")));
        // The service's answers, in the order it was asked: the first taken, the second refused.
        QJsonObject named = s1;
        named.insert(QStringLiteral("groupName"), QStringLiteral("Shop"));
        pushAndWait(*link, QJsonArray {typed("session.updated", {{QStringLiteral("session"), named}}),
                                       typed("error", {{QStringLiteral("code"), QStringLiteral("bad_request")},
                                                       {QStringLiteral("message"), QStringLiteral("Not that name.")},
                                                       {QStringLiteral("ref"), QStringLiteral("group.rename")}})});
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("Not that name."));
        QCOMPARE(link->session(QStringLiteral("s1"))->groupName, std::optional<QString>(QStringLiteral("Shop")));
        QVERIFY(!link->awaitsRefusal(LinkCommand::renameGroup));
    }
};

QTEST_GUILESS_MAIN(TestLinkClients)
#include "test_link_clients.moc"
