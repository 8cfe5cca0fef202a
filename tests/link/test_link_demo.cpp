// A demo link: served by the sample computer in place of a service, so that the link's own
// bookkeeping applies its answers (pauses on the link's clock, sessions, prompts and lists).

#include "LinkClients/DemoData.h"
#include "LinkClients/DemoLink.h"
#include "Link/MacLink.h"

#include "LinkPeers.h"
#include "TestSupport.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

// Drives a MacLink built over sample sessions and checks that answers, uploads, model switches,
// conversation changes and group moves show in the link's own state. Each slot makes a fresh link
// through the private demoLink() helper, while one ManualClock serves them all. Requests run as
// tasks held by start(), so a slot can look at done() before and after time passes. Only the slot
// for uploads and model switches moves the clock; the others expect a result inside the call or
// once the event loop has run.
class TestLinkDemo : public QObject {
    Q_OBJECT

private:
    // Links are given a pointer to this clock, so it is a member and outlives the link that a slot
    // holds as a local.
    ManualClock m_clock;

    std::unique_ptr<MacLink> demoLink(std::optional<std::vector<Prompt>> prompts = std::nullopt)
    {
        PairedDaemon d;
        d.id = QStringLiteral("demo");
        d.name = QStringLiteral("Demo Mac");
        d.host = QStringLiteral("127.0.0.1");
        // The qualifier is needed: inside the class a plain demoLink would find this member and
        // hide the library function. The unique_ptr takes ownership of the raw pointer.
        return std::unique_ptr<MacLink>(quorvel::demoLink(d, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), prompts, &m_clock));
    }

private slots:
    void bornConnectedToTheSampleComputer()
    {
        auto link = demoLink();
        QVERIFY(isDemoLink(link.get()));
        QVERIFY(link->isConnected());
        QCOMPARE(link->connectionState().daemon->version, QStringLiteral("demo"));
        QVERIFY(link->hasListed());
        QVERIFY(!link->sessions().empty());
        // Asking for the relay changes nothing here: no connection object or event loop appears,
        // and the preferred route stays lan.
        link->connect(ConnectionRoute::Kind::relay);
        QVERIFY(!link->connection());
        QVERIFY(!link->hasEventLoop());
        QCOMPARE(link->preferredRoute(), ConnectionRoute::Kind::lan);
        // Typed words go to the sample computer at once: nothing waits in the outbox.
        QVERIFY(link->enqueue(link->sessions().front().id, QStringLiteral("hello")));
        QVERIFY(link->outbox().prompts.empty());
    }

    void answersAPromptLocally()
    {
        auto link = demoLink();
        // Holds a copy, because answer() takes the prompt out of the list searched here and its
        // promptId is still needed afterwards.
        std::optional<Prompt> found;
        for (const Prompt &p : link->prompts().all)
            if (p.kind == Prompt::Kind::plan)
                found = p;
        QVERIFY(found);
        const Prompt plan = *found;
        QVERIFY(link->answer(plan, false));
        // No reply is awaited, so the prompt has left answering() and its receipt exists as soon
        // as answer() returns.
        QVERIFY(link->answering().empty());
        QVERIFY(link->receipt());
        QCOMPARE(link->receipt()->text, QStringLiteral("Sent back"));
        QCOMPARE(link->receipt()->symbol, QStringLiteral("arrow.uturn.backward.circle.fill"));
        QCOMPARE(link->receipt()->tone, PromptReceipt::Tone::stopped);
        for (const Prompt &p : link->prompts().all)
            QVERIFY(p.promptId != plan.promptId);
    }

    void uploadAndModelSwitchPauseOnTheClock()
    {
        auto link = demoLink();
        const QString id = link->sessions().front().id;
        auto upload = start(link->upload(QStringLiteral("u"), id, QStringLiteral("notes.txt"), QStringLiteral("text/plain"), "x"));
        auto model = start(link->switchModel(id, {QStringLiteral("Sonnet 5.5"), QStringLiteral("low")}));
        QVERIFY(!upload.done() && !model.done());
        QVERIFY(link->modelSwitches().count(id));
        // One step covers both pauses, so neither may last longer than 600 ms. The tasks
        // themselves finish on the event loop, hence the QTRY below.
        m_clock.advance(600ms);
        QTRY_VERIFY(upload.done() && model.done());
        QCOMPARE(*upload, MacLink::UploadResult::saved(QStringLiteral("/Users/demo/.quorvel/attachments/") + id + QStringLiteral("/notes.txt")));
        QCOMPARE(*model, MacLink::ModelSwitchResult::switched());
        QCOMPARE(link->session(id)->model, std::optional<QString>(QStringLiteral("Sonnet 5.5")));
        QCOMPARE(link->session(id)->effort, std::optional<QString>(QStringLiteral("low")));
        QVERIFY(link->modelSwitches().empty());
        // Too large fails as on any link, at once.
        auto big = start(link->upload(QStringLiteral("v"), id, QStringLiteral("big"), QStringLiteral("x"), QByteArray(MacLink::kMaxUploadBytes + 1, 'x')));
        QVERIFY(big.done());
        QCOMPARE(big->text, QStringLiteral("That file is too large to send."));
    }

    void conversationsDeleteAndResume()
    {
        auto link = demoLink();
        link->loadConversations();
        QVERIFY(link->conversations());
        const size_t before = link->conversations()->size();
        QVERIFY(before > 0);
        const QString first = link->conversations()->front().id;
        auto deleted = start(link->deleteConversation(first));
        QVERIFY(deleted.done());
        // The task yields an optional error text, so an empty optional means the deletion worked.
        QVERIFY(!deleted->has_value());
        link->loadConversations();
        QCOMPARE(link->conversations()->size(), before - 1);

        // Read after the reload, so this cannot be the id that was just deleted.
        const QString other = link->conversations()->front().id;
        auto resumed = start(link->createSession(QStringLiteral("Picked up"), QStringLiteral("/tmp"), AgentKind::claude(), std::nullopt, other));
        QTRY_VERIFY(resumed.done());
        // The new id is "qv-" and the slug of the name: "Picked up" gives qv-picked-up.
        QCOMPARE(*resumed, MacLink::CreateResult::created(QStringLiteral("qv-picked-up")));
        QVERIFY(link->session(QStringLiteral("qv-picked-up")));
        auto unknown = start(link->createSession(QStringLiteral("Nowhere"), QStringLiteral("/tmp"), AgentKind::claude(), std::nullopt, QStringLiteral("no-such")));
        QTRY_VERIFY(unknown.done());
        QCOMPARE(*unknown, MacLink::CreateResult::failed(QStringLiteral("No such conversation.")));
    }

    void movingToANewGroupNamesIt()
    {
        auto link = demoLink();
        const QString id = link->sessions().front().id;
        QVERIFY(link->moveSession(id, std::nullopt, std::nullopt));
        const auto group = link->session(id)->group;
        QVERIFY(group);
        // The 7 characters of "g-demo-" and 6 more make 13.
        QCOMPARE(group->size(), 13);
        QVERIFY(group->startsWith(QStringLiteral("g-demo-")));
        QCOMPARE(link->session(id)->order, std::optional<qint64>(0));
        QVERIFY(link->renameGroup(*group, QStringLiteral("Mine")));
        QCOMPARE(link->session(id)->groupName, std::optional<QString>(QStringLiteral("Mine")));
    }

    void readsAnswerAtOnce()
    {
        auto link = demoLink();
        const QString id = link->sessions().front().id;
        auto words = start(link->recentWords(id));
        auto screen = start(link->screenNow(id));
        // The clock has not moved and no event loop has run since the reads began, so both have to
        // finish inside start().
        QVERIFY(words.done() && screen.done());
        QVERIFY(words->has_value());
    }
};

QTEST_MAIN(TestLinkDemo)
#include "test_link_demo.moc"
