// The typed command-center thread of a real link against the stand-in service's scripted agent.

#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "tests/link/LinkPeers.h"

#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Connects a link to a service, types words into its command-center thread, and checks what the
// thread shows and what the service received. Words pass through two places: say puts them among
// the waiting says, and they leave when the service's entry with the same id arrives or when the
// service refuses them. The thread's lines show entries and waiting words together, the latter
// marked pending. Each test builds its own service and link. The kinds in order, which this helper
// collects, show when an answer is complete.
QStringList kindsOf(const MacCommandCenterThread &thread)
{
    QStringList out;
    for (const auto &e : thread.entries())
        out << e.kind;
    return out;
}

} // namespace

class TestCommandCenterThread : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    std::unique_ptr<LinkService> m_service;

    // Fills m_service and returns a link to it, with two sessions to talk about. The talk value
    // makes the thread offered; without it, as in the last test, isOffered stays false.
    std::unique_ptr<MacLink> connected()
    {
        return connectToNewService(m_service, &m_clock, {{u"talk"_s, 1}},
                                   QJsonArray {sessionJson(u"qv-api"_s, u"idle"_s), sessionJson(u"qv-web"_s, u"working"_s)});
    }

private slots:
    // The link is a local of each test, so it is gone before its service is reset.
    void cleanup() { m_service.reset(); }

    void offeredThreadAnswersTypedWords()
    {
        auto link = connected();
        QVERIFY(link);
        MacCommandCenterThread &thread = *link->client<MacCommandCenterThread>();
        QTRY_VERIFY(thread.isOffered());
        QTRY_VERIFY(thread.date().has_value());
        QCOMPARE(*thread.date(), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(thread.agent(), std::optional<AgentKind>(AgentKind::claude()));
        QVERIFY(thread.entries().empty());

        // Placed before say, so that the change to busy and the change back are both recorded,
        // which makes at least 2.
        QSignalSpy busy(&thread, &MacCommandCenterThread::isBusyChanged);
        QCOMPARE(thread.say(u"  tell qv-api to run the tests  "_s, u"id-1"_s), std::optional<QString>(u"id-1"_s));
        // The words show at once, before the service has answered. Spaces at both ends are
        // dropped, as the entry's text below shows.
        QCOMPARE(thread.lines().size(), size_t(1));
        QVERIFY(thread.lines()[0].isPending);
        QTRY_COMPARE(kindsOf(thread), (QStringList {u"you"_s, u"sent"_s, u"it"_s}));
        QTRY_VERIFY(!thread.isBusy());
        QVERIFY(busy.count() >= 2);
        QVERIFY(thread.says().empty());
        // The entry keeps the id given to say. That match lets the waiting words go instead of
        // showing twice, so three entries make three lines.
        QCOMPARE(thread.entries()[0].id, u"id-1"_s);
        QCOMPARE(thread.entries()[0].text, u"tell qv-api to run the tests"_s);
        QCOMPARE(thread.entries()[1].session, std::optional<QString>(u"qv-api"_s));
        const auto lines = thread.lines();
        QCOMPARE(lines.size(), size_t(3));
        QVERIFY(!lines[0].isPending);
        QCOMPARE(lines[1].route(), (std::optional<SessionRoute>(SessionRoute {link->id(), u"qv-api"_s})));
        QCOMPARE(m_service->received(u"talk.say"_s).size(), 1);
    }

    void wordsQueuedOfflineGoOutAfterTheNextThread()
    {
        auto link = connected();
        QVERIFY(link);
        MacCommandCenterThread &thread = *link->client<MacCommandCenterThread>();
        QTRY_VERIFY(thread.date().has_value());
        m_service->standin().stop();
        // Waits until the link has noticed the loss; before that, the words might be sent on the
        // old connection instead of being queued.
        QTRY_VERIFY(!link->isConnected());
        QCOMPARE(thread.say(u"hello there"_s, u"id-off"_s), std::optional<QString>(u"id-off"_s));
        QCOMPARE(thread.lines().size(), size_t(1));
        QVERIFY(thread.lines()[0].isPending);
        // The service comes back on the same port: the welcome asks for the thread, which lacks
        // the words, so they go out with the same id.
        Standin::Setup setup;
        // The link goes back to the address it already has, so the service must take the same
        // port. The script offers talk again, since the queued words wait for a thread.
        setup.wsPort = link->daemon().port;
        setup.script = QJsonDocument(QJsonObject {{u"daemon"_s, QJsonObject {{u"name"_s, u"Studio"_s}, {u"id"_s, u"studio"_s}, {u"talk"_s, 1}}},
                                                  {u"tokens"_s, QJsonArray {u"dev-token"_s}}})
                           .toJson(QJsonDocument::Compact);
        QVERIFY(m_service->standin().start(setup));
        QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), 15000);
        QTRY_COMPARE(kindsOf(thread), (QStringList {u"you"_s, u"it"_s}));
        QCOMPARE(thread.entries()[0].id, u"id-off"_s);
        QVERIFY(thread.says().empty());
        const QJsonArray says = m_service->received(u"talk.say"_s);
        QCOMPARE(says.size(), 1);
        QCOMPARE(says[0].toObject().value("id"_L1).toString(), u"id-off"_s);
    }

    void entryReplacesInPlaceAndRefusalsSetTheProblem()
    {
        auto link = connected();
        QVERIFY(link);
        MacCommandCenterThread &thread = *link->client<MacCommandCenterThread>();
        QTRY_VERIFY(thread.date().has_value());
        // The middle entry has an id and nothing else, so it is dropped while its neighbours stay:
        // three sent, two kept.
        m_service->push(QJsonObject {{u"type"_s, u"talk.thread"_s}, {u"date"_s, u"2026-03-04"_s},
                                     {u"entries"_s, QJsonArray {QJsonObject {{u"id"_s, u"a"_s}, {u"at"_s, u"2026-03-04T10:00:00Z"_s}, {u"kind"_s, u"you"_s}, {u"text"_s, u"one"_s}},
                                                                QJsonObject {{u"id"_s, u"bad"_s}},
                                                                QJsonObject {{u"id"_s, u"b"_s}, {u"at"_s, u"2026-03-04T10:01:00Z"_s}, {u"kind"_s, u"working"_s}, {u"text"_s, u"two"_s}, {u"session"_s, u"qv-web"_s}}}}});
        QTRY_COMPARE(kindsOf(thread), (QStringList {u"you"_s, u"working"_s}));
        QVERIFY(!thread.isBusy());
        // The thread already holds this id, so the entry takes that place; the list stays at two
        // and keeps its order.
        m_service->push(QJsonObject {{u"type"_s, u"talk.entry"_s},
                                     {u"entry"_s, QJsonObject {{u"id"_s, u"a"_s}, {u"at"_s, u"2026-03-04T10:00:00Z"_s}, {u"kind"_s, u"it"_s}, {u"text"_s, u"changed"_s}}}});
        QTRY_COMPARE(kindsOf(thread), (QStringList {u"it"_s, u"working"_s}));
        QCOMPARE(thread.entries()[0].text, u"changed"_s);

        m_service->control("POST", u"/test/refuse"_s, {{u"types"_s, QJsonArray {u"talk.say"_s}}, {u"message"_s, u"The agent is not set up."_s}});
        QVERIFY(thread.say(u"anything"_s, u"id-r"_s));
        QTRY_COMPARE(thread.problem(), std::optional<QString>(u"The agent is not set up."_s));
        QVERIFY(thread.says().empty());

        // Withdrawn: everything but the problem goes.
        thread.setOffered(false);
        QVERIFY(thread.entries().empty());
        QVERIFY(!thread.date());
        QVERIFY(!thread.agent());
        QCOMPARE(thread.problem(), std::optional<QString>(u"The agent is not set up."_s));
    }

    void agentChoiceIsSentAndComesBackInTheThread()
    {
        auto link = connected();
        QVERIFY(link);
        MacCommandCenterThread &thread = *link->client<MacCommandCenterThread>();
        QTRY_VERIFY(thread.date().has_value());
        // The first call names the agent already in use and is expected to send nothing, so two
        // calls make one frame.
        thread.setAgent(AgentKind::claude());
        thread.setAgent(AgentKind {u"codex"_s});
        QTRY_COMPARE(m_service->received(u"talk.agent"_s).size(), 1);
        QTRY_COMPARE(thread.agent(), std::optional<AgentKind>(AgentKind {u"codex"_s}));
    }

    void welcomeWithoutTalkLeavesNothingOffered()
    {
        auto link = connectToNewService(m_service, &m_clock);
        QVERIFY(link);
        // Something that must not happen can't be waited for, so a wrongly sent request gets time
        // to arrive before the test counts none.
        settle(200);
        QVERIFY(!link->client<MacCommandCenterThread>()->isOffered());
        QVERIFY(!link->client<MacCommandCenterThread>()->say(u"hi"_s, u"x"_s));
        QCOMPARE(m_service->received(u"talk.thread"_s).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestCommandCenterThread)
#include "test_command_center_thread.moc"
