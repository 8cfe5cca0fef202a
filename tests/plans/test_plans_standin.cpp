// The plan files client of a real link against the stand-in service over loopback WebSockets:
// follows counted into one subscription, subscriptions again on each welcome, writes with
// their ids reaching the file on disk, refusals filed by id, the echo rule between two links
// on the same service, and the length limit.

#include "LinkClients/FeatureClients.h"
#include "Features/Plans/Model/MacPlans.h"
#include "tests/link/LinkPeers.h"
#include "tests/plans/PlanFileIo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

// One service and one link, built in initTestCase, serve all the slots, which Qt Test runs in the
// order they are declared. Later slots depend on what earlier ones left: a follower that stays
// subscribed, the count of plan_ ids, a filed refusal and the text on disk. A slot that is run
// alone or moved can therefore fail. Results that should come are awaited with the QTRY macros,
// which keep the event loop running, while settle gives an unwanted message time to show up before
// its absence is checked.
class TestPlansStandin : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order: the link goes before the clock it was given and the
    // service it talks to, and the folder with the plan file goes last. Keep this order when
    // adding members.
    std::unique_ptr<LinkService> m_service;
    ManualClock m_clock;
    std::unique_ptr<MacLink> m_link;

    QString planPath() const { return m_dir.filePath(QStringLiteral("PLAN.md")); }
    MacPlans *plans() const { return m_link->client<MacPlans>(); }
    // Gives a copy, or nothing while the link knows no file for the session. Callers can poll
    // has_value, but must know that a file is there before they use * or ->.
    std::optional<PlanFile> file(MacLink *link, const QString &id = QStringLiteral("s1")) const
    {
        const auto &files = link->client<MacPlans>()->files();
        const auto it = files.find(id);
        return it == files.end() ? std::nullopt : std::optional<PlanFile>(it->second);
    }

private slots:
    void initTestCase()
    {
        writeFile(planPath(), QStringLiteral("# Plan\n- one\n"));
        // Here "s1" has a plan file and "s2" has none, which the last slot relies on.
        const QJsonObject extras {{QStringLiteral("sessions"),
                                   QJsonArray {QJsonObject {{QStringLiteral("session"), sessionJson(QStringLiteral("s1"))},
                                                            {QStringLiteral("planFile"), planPath()}},
                                               QJsonObject {{QStringLiteral("session"), sessionJson(QStringLiteral("s2"))}}}}};
        m_link = connectToNewService(m_service, &m_clock, {}, {}, extras);
        QVERIFY(m_link);
        QVERIFY(plans()->isOffered());
        // The session reports its plan file.
        const auto s = m_link->session(QStringLiteral("s1"));
        QVERIFY(s && s->plan);
        QCOMPARE(s->plan->file, std::optional<QString>(QStringLiteral("PLAN.md")));
    }

    void twoFollowersOneSubscription()
    {
        m_service->forget();
        plans()->follow(QStringLiteral("s1"));
        plans()->follow(QStringLiteral("s1"));
        QTRY_VERIFY(file(m_link.get()).has_value());
        QCOMPARE(m_service->received(QStringLiteral("plan.subscribe")).size(), 1);
        const PlanFile f = *file(m_link.get());
        QCOMPARE(f.text, QStringLiteral("# Plan\n- one\n"));
        QCOMPARE(f.by, PlanFile::Author::agent);
        QCOMPARE(f.file, QStringLiteral("PLAN.md"));
        QCOMPARE(f.folder, m_dir.path());

        plans()->unfollow(QStringLiteral("s1"));
        // One follower is left, so no unsubscribe may go out yet. Without the wait, one that was
        // sent by mistake could arrive after the check and be missed.
        settle(100);
        QVERIFY(m_service->received(QStringLiteral("plan.unsubscribe")).isEmpty());
        plans()->unfollow(QStringLiteral("s1"));
        QTRY_COMPARE(m_service->received(QStringLiteral("plan.unsubscribe")).size(), 1);
        // The file stays known after the last follower left.
        QVERIFY(file(m_link.get()).has_value());
    }

    void everyWelcomeSubscribesAgain()
    {
        plans()->follow(QStringLiteral("s1"));
        // The count is 2 because the record still holds the subscribe of the slot before. The last
        // unfollow there ended that subscription, so this follow sends a new one, and it stays in
        // place for the slots below.
        QTRY_COMPARE(m_service->received(QStringLiteral("plan.subscribe")).size(), 2);
        m_service->forget();
        m_service->drop();
        // The loss has to be seen first, or waitConnected could be satisfied by the old
        // connection.
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->isConnected(), 5000);
        QVERIFY(waitConnected(*m_link));
        QTRY_COMPARE(m_service->received(QStringLiteral("plan.subscribe")).size(), 1);
        QCOMPARE(m_service->received(QStringLiteral("plan.subscribe")).first().toObject().value("sessionId").toString(), QStringLiteral("s1"));
    }

    void aChangeOnDiskArrivesByTheAgent()
    {
        // Nothing is written through the link here, so the new text can reach it from the file
        // alone and counts as the agent's.
        writeFile(planPath(), QStringLiteral("# Plan\n- one\n- two\n"));
        QTRY_COMPARE(file(m_link.get())->text, QStringLiteral("# Plan\n- one\n- two\n"));
        QCOMPARE(file(m_link.get())->by, PlanFile::Author::agent);
    }

    void writesCarryTheirIdsToTheDisk()
    {
        m_service->forget();
        plans()->write(QStringLiteral("# Plan\nmine\n"), QStringLiteral("s1"));
        QTRY_COMPARE(m_service->received(QStringLiteral("plan.write")).size(), 1);
        const QJsonObject sent = m_service->received(QStringLiteral("plan.write")).first().toObject();
        // The whole message is compared, so an extra field would fail too. The id is plan_1
        // because no earlier slot writes through this link.
        QCOMPARE(sent, parse(jq("{'type':'plan.write','sessionId':'s1','text':'# Plan\\nmine\\n','id':'plan_1'}")));
        QTRY_COMPARE(readFile(planPath()), QStringLiteral("# Plan\nmine\n"));
        QCOMPARE(file(m_link.get())->by, PlanFile::Author::user);
        // The second write is plan_2; typing since the first is not overwritten by its echo.
        plans()->write(QStringLiteral("# Plan\nmine, more\n"), QStringLiteral("s1"));
        QTRY_COMPARE(readFile(planPath()), QStringLiteral("# Plan\nmine, more\n"));
        QCOMPARE(m_service->received(QStringLiteral("plan.write")).at(1).toObject().value("id").toString(), QStringLiteral("plan_2"));
        // An echo may still be on its way after the file has changed; the wait lets it arrive and
        // show whether it would put older text back.
        settle(200);
        QCOMPARE(file(m_link.get())->text, QStringLiteral("# Plan\nmine, more\n"));
        QVERIFY(plans()->refusals().empty());
    }

    void aWriteWhileTheAgentWritesIsRefusedById()
    {
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','planning':true,'writing':true}")));
        // The new state must have come through before the write, so that the refusal is due to the
        // agent writing.
        QTRY_VERIFY(m_link->session(QStringLiteral("s1"))->plan->writing);
        plans()->write(QStringLiteral("refused text"), QStringLiteral("s1"));
        QTRY_VERIFY(plans()->refusals().count(QStringLiteral("s1")));
        QVERIFY(plans()->refusals().at(QStringLiteral("s1")).contains(QStringLiteral("writing")));
        QCOMPARE(readFile(planPath()), QStringLiteral("# Plan\nmine, more\n"));
        // The local copy keeps what the person typed.
        QCOMPARE(file(m_link.get())->text, QStringLiteral("refused text"));
        // A refusal naming an id that is not waiting any more is consumed without effect.
        QVERIFY(plans()->refused(QStringLiteral("plan.write"), QStringLiteral("plan_3"), QStringLiteral("again")));
        QVERIFY(plans()->refusals().at(QStringLiteral("s1")) != QStringLiteral("again"));
        // Later slots write to the same session and would be refused if the flag stayed on.
        m_service->control("POST", QStringLiteral("/test/plan"), parse(jq("{'sessionId':'s1','writing':false}")));
        QTRY_VERIFY(!m_link->session(QStringLiteral("s1"))->plan->writing);
    }

    // A second device writing the same plan: its write reaches this link by "user" without
    // this link's id, and is taken in although this link's copy is by the user too.
    void anotherDevicesEditIsTakenIn()
    {
        auto other = std::unique_ptr<MacLink>(makeLink(m_service->record(), &m_clock));
        other->setConnectionTimings(fastTimings());
        other->connect();
        QVERIFY(waitConnected(*other));
        other->client<MacPlans>()->follow(QStringLiteral("s1"));
        QTRY_VERIFY(file(other.get()).has_value());
        // The slot needs this starting point: the copy here is still the user's "refused text", so
        // the author alone cannot tell another device's write from an echo.
        QCOMPARE(file(m_link.get())->by, PlanFile::Author::user);
        other->client<MacPlans>()->write(QStringLiteral("# Plan\nfrom the laptop\n"), QStringLiteral("s1"));
        QTRY_COMPARE(file(m_link.get())->text, QStringLiteral("# Plan\nfrom the laptop\n"));
        QCOMPARE(file(m_link.get())->by, PlanFile::Author::user);
        // This link's refusal went with it.
        QVERIFY(!plans()->refusals().count(QStringLiteral("s1")));
        QTRY_COMPARE(file(other.get())->text, QStringLiteral("# Plan\nfrom the laptop\n"));
    }

    void aPlanOverTheLimitIsNotSent()
    {
        m_service->forget();
        const QString tooLong(MacPlans::maxWriteCharacters + 1, QLatin1Char('x'));
        plans()->write(tooLong, QStringLiteral("s1"));
        // The overlong text stays in the local copy, and the refusal is filed during the call
        // itself, without an answer from the service.
        QCOMPARE(file(m_link.get())->text, tooLong);
        QCOMPARE(plans()->refusals().at(QStringLiteral("s1")), QStringLiteral("This plan is over 200,000 characters, so it was not saved."));
        settle(200);
        QVERIFY(m_service->received(QStringLiteral("plan.write")).isEmpty());
        QCOMPARE(readFile(planPath()), QStringLiteral("# Plan\nfrom the laptop\n"));
        // Exactly at the limit it goes whole.
        const QString atLimit(MacPlans::maxWriteCharacters, QLatin1Char('y'));
        plans()->write(atLimit, QStringLiteral("s1"));
        // A write that goes out clears the old refusal at once, before the text has reached the
        // disk.
        QVERIFY(!plans()->refusals().count(QStringLiteral("s1")));
        QTRY_COMPARE(readFile(planPath()).size(), atLimit.size());
    }

    void aSessionWithoutAFileIsRefusedAndConsumed()
    {
        plans()->follow(QStringLiteral("s2"));
        settle(200);
        // Following a session without a plan file leaves neither a file nor a filed refusal, so
        // the person is shown no error for it.
        QVERIFY(!file(m_link.get(), QStringLiteral("s2")));
        QVERIFY(!plans()->refusals().count(QStringLiteral("s2")));
        // False leaves the refusal to others: one for a request type that is not this client's, or
        // with no type at all, must not be swallowed here.
        QVERIFY(!plans()->refused(QStringLiteral("publish.plan"), QStringLiteral("x"), QStringLiteral("m")));
        QVERIFY(!plans()->refused(std::nullopt, std::nullopt, QStringLiteral("m")));
    }
};

QTEST_GUILESS_MAIN(TestPlansStandin)
#include "test_plans_standin.moc"
