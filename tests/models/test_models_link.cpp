// Model switches and limits polling against the stand-in over a real WebSocket, with the
// link's clock driven by hand: the popover's pending, settled, refused, unanswered, replaced
// and lost switches, and the "limits" requests an open usage popover sends.

#include "LinkClients/DemoLink.h"
#include "tests/link/LinkPeers.h"

#include "Features/Models/Views/LimitsPolling.h"
#include "Features/Models/Views/ModelViews.h"
#include "LinkClients/DemoData.h"
#include "UI/Controls/MiniSpinner.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// The starting point for most cases: Sonnet 5.5 at effort high. Tests compare against these values
// when a switch is refused or lost, so changing them here changes what those tests must expect.
QJsonObject claudeSession(const QString &id, const char *status = "idle")
{
    QJsonObject s = sessionJson(id, QString::fromLatin1(status));
    s.insert("model", "Sonnet 5.5");
    s.insert("effort", "high");
    s.insert("context", QJsonObject {{"used", 74000}, {"size", 200000}});
    return s;
}

// Compared as a whole with what the popover shows and what switchModel() returns, so it must match
// the service's sentence to the letter.
const QString kRefusal = QStringLiteral("claude cannot run Opus 5.5.");

} // namespace

// Two kinds of time run side by side. The link's time-outs, polling and reconnection move only
// when a test advances m_clock, while socket traffic takes real time and needs settle() or a QTRY
// macro to let events run. Most cases therefore set the service's behaviour, act on a popover or
// the link, step the clock and then wait for the effect.
class TestModelsLink : public QObject {
    Q_OBJECT

private:
    // Filled by connectedLink(). Tests keep using it afterwards to silence the service, push
    // frames, drop the connection and read what arrived.
    std::unique_ptr<LinkService> m_service;
    // Links hold a pointer to this clock. As a member it outlives the link that each test keeps in
    // a local variable.
    ManualClock m_clock;

    // Returns null when the connection or the session list does not come, so callers check the
    // result before using it. The overrides change what the service offers in its welcome, and the
    // extras script how it behaves, such as which models it refuses.
    std::unique_ptr<MacLink> connectedLink(const QJsonObject &overrides = {}, const QJsonArray &sessions = {}, const QJsonObject &extras = {})
    {
        auto link = connectToNewService(m_service, &m_clock, overrides, sessions, extras);
        if (!link)
            return nullptr;
        // Being connected does not yet mean that the sessions have arrived, and tests look them up
        // by id straight away.
        if (!QTest::qWaitFor([&] { return link->sessions().size() == size_t(sessions.size()); }, 5000))
            return nullptr;
        // Clears what was recorded while connecting, so the counts from received() start at zero
        // for the test.
        m_service->forget();
        return link;
    }

    // Reads the mark from the row's "selected" property. A model without a row counts as unmarked.
    static bool marked(ModelPopover &popover, const QString &model)
    {
        QWidget *row = popover.row(model);
        return row && row->property("selected").toBool();
    }

private slots:
    void switchStaysPendingUntilTheSessionReportsIt()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        // The welcome offers limits and the demo data's models; the session carries its context.
        QVERIFY(link->hasLimits());
        QVERIFY(ModelPicker::make(*link->session("s1"), link->agents()));
        QCOMPARE(link->session("s1")->context, std::optional<SessionContext>(SessionContext {74000, 200000}));
        // The service still records these requests but does not answer them, so the switch stays
        // pending until the test pushes a report itself.
        m_service->quiet({"session.model"});
        ModelPopover popover(link.get(), "s1");
        popover.show();
        QVERIFY(marked(popover, "Sonnet 5.5"));
        popover.clickModel("Opus 5.5");
        QTRY_COMPARE(m_service->received("session.model").size(), 1);
        const QJsonObject sent = m_service->received("session.model").first().toObject();
        QCOMPARE(sent.value("sessionId").toString(), QStringLiteral("s1"));
        QCOMPARE(sent.value("model").toString(), QStringLiteral("Opus 5.5"));
        // The session's own effort goes with the new model when it accepts it.
        QCOMPARE(sent.value("effort").toString(), QStringLiteral("high"));
        QTRY_VERIFY(popover.spinner());
        QVERIFY(popover.switcher()->isSwitching());
        // The popover marks the requested model although the session still reports the old one,
        // and it allows no further choice meanwhile.
        QVERIFY(marked(popover, "Opus 5.5"));
        QVERIFY(!popover.switcher()->canChoose());

        // A report of the right model with another effort leaves it pending.
        QJsonObject updated = claudeSession("s1");
        updated.insert("model", "Opus 5.5");
        updated.insert("effort", "low");
        m_service->push(typed("session.updated", {{"session", updated}}));
        // Waits until the link has taken in the report. Checking isSwitching() before that would
        // prove nothing, as the switch would be pending anyway.
        QTRY_COMPARE(link->session("s1")->effort, std::optional<QString>("low"));
        QVERIFY(popover.switcher()->isSwitching());

        // Now both model and effort match the request, which is what ends the switch.
        updated.insert("effort", "high");
        m_service->push(typed("session.updated", {{"session", updated}}));
        QTRY_VERIFY(!popover.switcher()->isSwitching());
        QTRY_VERIFY(!popover.spinner());
        QVERIFY(marked(popover, "Opus 5.5"));
        QVERIFY(!marked(popover, "Sonnet 5.5"));
        // The waiting caller is resumed on a later turn of the event loop, and clears the draft then.
        QTRY_VERIFY(!popover.switcher()->draft());
        QVERIFY(!popover.switcher()->error());
    }

    // Here the service is not silenced, so it answers each request and the whole round trip runs
    // without a pushed report.
    void theStandinSettlesASwitch()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        ModelPopover popover(link.get(), "s1");
        popover.show();
        popover.clickEffort("max");
        QTRY_COMPARE(link->session("s1")->effort, std::optional<QString>("max"));
        QTRY_VERIFY(!popover.switcher()->isSwitching());
        QVERIFY(popover.segment("max")->property("selected").toBool());
        // The model without efforts is sent without one.
        popover.clickModel("Haiku 4.5");
        QTRY_COMPARE(link->session("s1")->model, std::optional<QString>("Haiku 4.5"));
        QVERIFY(!link->session("s1")->effort);
        // The field has to be absent from the request, not merely empty.
        QVERIFY(!m_service->received("session.model").last().toObject().contains("effort"));
        // The effort buttons go away once the shown model has no efforts to offer.
        QTRY_VERIFY(!popover.segment("max"));
    }

    void choosingTheShownModelSendsNothing()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        ModelSwitcher switcher(link.get(), "s1");
        // Sonnet 5.5 is what the session already runs, so no draft is made.
        switcher.chooseModel("Sonnet 5.5");
        QVERIFY(!switcher.draft());
        switcher.chooseEffort("high");
        auto applied = start(switcher.apply());
        QTRY_VERIFY(applied.done());
        // Applying without a draft still completes, and counts as a success.
        QVERIFY(*applied);
        QVERIFY(!switcher.draft());
        // An effort the model does not list keeps the shown one, and so sends nothing either.
        switcher.chooseEffort("enormous");
        auto again = start(switcher.apply());
        QTRY_VERIFY(again.done());
        // A real pause, long enough for an unwanted request to reach the service before the list
        // is checked for being empty.
        settle(200);
        QVERIFY(m_service->received("session.model").isEmpty());
        QVERIFY(link->modelSwitches().empty());
    }

    void refusalShowsTheServicesSentence()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")}, {{"refuseModels", QJsonArray {"Opus 5.5"}}});
        QVERIFY(link);
        ModelPopover popover(link.get(), "s1");
        popover.show();
        popover.clickModel("Opus 5.5");
        QTRY_COMPARE(popover.messages(), QStringList {kRefusal});
        QTRY_VERIFY(!popover.switcher()->draft());
        // The marks fall back to what the session runs; the sentence stays until a new choice.
        QTRY_VERIFY(marked(popover, "Sonnet 5.5"));
        QVERIFY(!marked(popover, "Opus 5.5"));
        // Clicking the model that is already running is not a new choice, so the sentence must
        // survive it.
        popover.clickModel("Sonnet 5.5");
        settle();
        QCOMPARE(popover.switcher()->error(), std::optional<QString>(kRefusal));
        // A different model does count, and it clears the sentence within the click itself, before
        // the service has answered.
        popover.clickModel("Fable 5.1");
        QCOMPARE(popover.switcher()->error(), std::nullopt);
        QTRY_COMPARE(link->session("s1")->model, std::optional<QString>("Fable 5.1"));
        // A model its agent does not offer is refused in the same way.
        auto unknown = start(link->switchModel("s1", {"Gizmo 1", std::nullopt}));
        QTRY_VERIFY(unknown.done());
        QCOMPARE(*unknown, MacLink::ModelSwitchResult::failed("claude cannot run Gizmo 1."));
    }

    // A refusal is not matched to one session. Here s1 waits on an accepted model and s2 asks for
    // a refused one, and the single refusal fails both with the same sentence.
    void refusalFailsEverySwitchOfTheComputer()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1"), claudeSession("s2")}, {{"refuseModels", QJsonArray {"Opus 5.5"}}});
        QVERIFY(link);
        m_service->quiet({"session.model"});
        auto one = start(link->switchModel("s1", {"Fable 5.1", "high"}));
        // The request for s1 must have arrived before the silence is lifted. Otherwise the service
        // would answer it, and s1 would settle instead of still waiting when the refusal comes.
        QTRY_COMPARE(m_service->received("session.model").size(), 1);
        m_service->quiet({});
        auto two = start(link->switchModel("s2", {"Opus 5.5", "high"}));
        QTRY_VERIFY(one.done() && two.done());
        QCOMPARE(*one, MacLink::ModelSwitchResult::failed(kRefusal));
        QCOMPARE(*two, MacLink::ModelSwitchResult::failed(kRefusal));
        QVERIFY(link->modelSwitches().empty());
    }

    // A switch the service leaves unanswered ends after 15 seconds, or when the connection drops.
    void unansweredSwitchFails_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("time-out") << false << "Your computer did not answer.";
        QTest::newRow("dropped") << true << "Lost the connection to Studio.";
    }
    void unansweredSwitchFails()
    {
        QFETCH(bool, drop);
        QFETCH(QString, sentence);
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        m_service->quiet({"session.model"});
        ModelPopover popover(link.get(), "s1");
        popover.show();
        popover.clickModel("Opus 5.5");
        // The request has to be out before the clock moves or the connection drops, so that what
        // fails is a switch already sent.
        QTRY_COMPARE(m_service->received("session.model").size(), 1);
        if (drop) {
            m_service->drop();
        } else {
            // Stops one millisecond short of the limit, where the switch must still be pending;
            // the single millisecond added below is what ends it. Together they pin the exact
            // length of the time-out.
            m_clock.advance(MacLink::kModelTimeout - 1ms);
            settle();
            QVERIFY(popover.switcher()->isSwitching());
            m_clock.advance(1ms);
        }
        QTRY_COMPARE(popover.messages(), QStringList {sentence});
        QVERIFY(!popover.switcher()->isSwitching());
        // With the switch gone, the mark returns to the model the session still runs.
        QTRY_VERIFY(marked(popover, "Sonnet 5.5"));
    }

    void newerSwitchReplacesTheOlder()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        m_service->quiet({"session.model"});
        // Both switches are for s1, and the second starts without waiting for the first. Only one
        // may be pending for a session, so the older ends at once with its own sentence.
        auto first = start(link->switchModel("s1", {"Opus 5.5", "high"}));
        auto second = start(link->switchModel("s1", {"Fable 5.1", "high"}));
        QTRY_VERIFY(first.done());
        QCOMPARE(*first, MacLink::ModelSwitchResult::failed("Replaced by a newer request."));
        QVERIFY(!second.done());
        // Pending switches are kept by session id, and the entry now holds the newer request.
        QCOMPARE(link->modelSwitches().at("s1"), (ModelPicker::Switch {"Fable 5.1", "high"}));
        // The older request's time-out is harmless to the newer one.
        m_clock.advance(MacLink::kModelTimeout - 1ms);
        settle();
        QVERIFY(!second.done());
    }

    // A demo link has no service behind it and settles a switch itself after 600 ms on the link's
    // clock: still pending at 599, done one millisecond later.
    void demoLinkSwitchesAfterAPause()
    {
        PairedDaemon d;
        d.id = QStringLiteral("demo");
        d.name = QStringLiteral("Demo");
        std::unique_ptr<MacLink> link(demoLink(d, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt, &m_clock));
        QString id;
        // The loop does not stop at the first match, so the last idle Claude session is used. The
        // check after it guards against demo data without one.
        for (const Session &s : link->sessions())
            if (s.agent == AgentKind::claude() && s.status == SessionStatus::idle)
                id = s.id;
        QVERIFY(!id.isEmpty());
        ModelSwitcher switcher(link.get(), id);
        QVERIFY(switcher.picker());
        // Picks a model other than the current one whatever the demo data holds, because choosing
        // the shown model makes no draft and so no switch.
        const QString other = switcher.selection().model == QStringLiteral("Opus 5.5") ? QStringLiteral("Fable 5.1") : QStringLiteral("Opus 5.5");
        switcher.chooseModel(other);
        auto applied = start(switcher.apply());
        QVERIFY(switcher.isSwitching());
        m_clock.advance(599ms);
        settle();
        QVERIFY(!applied.done());
        m_clock.advance(1ms);
        QTRY_VERIFY(applied.done());
        QVERIFY(*applied);
        QCOMPARE(link->session(id)->model, std::optional<QString>(other));
        QVERIFY(!switcher.isSwitching());
    }

    // ---- limits polling ---------------------------------------------------------------------

    void openPopoverPollsOncePerPeriod()
    {
        // Given out of order on purpose: Codex comes before Claude, and the weekly window before
        // the short one. The windows are in minutes, so 300 reads as the 5-hour limit and 10080,
        // seven days of 1440, as this week. The last entry has no reset time.
        const QJsonArray limits {QJsonObject {{"agent", "codex"}, {"minutes", 300}, {"usedPercent", 11}, {"resetsIn", 15120}},
                                 QJsonObject {{"agent", "claude"}, {"minutes", 10080}, {"usedPercent", 84}, {"resetsIn", 345600}},
                                 QJsonObject {{"agent", "claude"}, {"minutes", 300}, {"usedPercent", 42}}};
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")}, {{"limits", limits}});
        QVERIFY(link);
        QVERIFY(link->hasLimits());
        // Leaves the first request unanswered, so the popover keeps showing its waiting text.
        m_service->quiet({"limits"});
        // The last argument is the polling period. The first request goes out on showing, and the
        // next is due after 1000 ms on the link's clock.
        auto popover = std::make_unique<UsagePopover>(link.get(), "s1", UsageClock::system(), nullptr, 1000ms);
        popover->show();
        QTRY_COMPARE(m_service->received("limits").size(), 1);
        QVERIFY(popover->summary()->shownTexts().contains(QStringLiteral("Asking for plan limits\u2026")));
        // One millisecond before the period ends no second request may have gone out.
        m_clock.advance(999ms);
        settle();
        QCOMPARE(m_service->received("limits").size(), 1);
        // Lifted before the clock reaches the next request, so that the second one is answered.
        m_quietOff();
        m_clock.advance(1ms);
        QTRY_COMPARE(m_service->received("limits").size(), 2);
        // The answer, grouped by agent in the computer's order, shortest window first.
        QTRY_VERIFY(link->limits());
        QTRY_VERIFY(popover->summary()->shownTexts().contains(QStringLiteral("This week")));
        const QStringList texts = popover->summary()->shownTexts();
        const qsizetype claude = texts.indexOf(QStringLiteral("Claude Code \u00B7 on this computer"));
        const qsizetype codex = texts.indexOf(QStringLiteral("Codex \u00B7 on this computer"));
        // indexOf() gives -1 for a missing text. Claude is checked against zero, and Codex being
        // after it shows that Codex was found too.
        QVERIFY2(claude >= 0 && codex > claude, qPrintable(texts.join(" | ")));
        QVERIFY(texts.indexOf(QStringLiteral("5-hour limit")) < texts.indexOf(QStringLiteral("This week")));
        QVERIFY(popover->summary()->findChild<QWidget *>("usage-limit-claude-300"));

        // Hidden but not destroyed: three more periods pass without a request, so hiding alone
        // stops the polling.
        popover->hide();
        m_clock.advance(3000ms);
        settle();
        QCOMPARE(m_service->received("limits").size(), 2);
    }

    // Each popover asks once as it opens, even though the 30-second period of the one before has
    // not passed.
    void openingThreeTimesSendsThree()
    {
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        for (int i = 0; i < 3; ++i) {
            UsagePopover popover(link.get(), "s1", UsageClock::system(), nullptr, 30s);
            popover.show();
            settle(20);
            popover.hide();
        }
        QTRY_COMPARE(m_service->received("limits").size(), 3);
        // Two full periods later the count is unchanged, so closed popovers leave no polling
        // behind.
        m_clock.advance(60s);
        settle();
        QCOMPARE(m_service->received("limits").size(), 3);
    }

    // Both values must leave hasLimits() false, so a number above zero is not enough for the link
    // to start asking.
    void noLimitsNoRequests_data()
    {
        QTest::addColumn<int>("capability");
        QTest::newRow("zero") << 0;
        QTest::newRow("two") << 2;
    }
    void noLimitsNoRequests()
    {
        QFETCH(int, capability);
        auto link = connectedLink({{"limits", capability}}, QJsonArray {claudeSession("s1")});
        QVERIFY(link);
        QVERIFY(!link->hasLimits());
        UsagePopover popover(link.get(), "s1", UsageClock::system(), nullptr, 1s);
        popover.show();
        // Three polling periods, followed by a real pause in which an unwanted request could
        // arrive.
        m_clock.advance(3s);
        settle(200);
        QVERIFY(m_service->received("limits").isEmpty());
        // Only the context section shows.
        QVERIFY(!popover.summary()->findChild<QWidget *>("usage-loading"));
    }

    void demoLinkIsNeverAsked()
    {
        PairedDaemon d;
        d.id = QStringLiteral("demo");
        d.name = QStringLiteral("Demo");
        std::unique_ptr<MacLink> link(demoLink(d, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt, &m_clock));
        int sends = 0;
        // A demo link has no connection to send on; the polling asks nothing of it either.
        UsagePopover popover(link.get(), link->sessions().front().id, UsageClock::system(), nullptr, 1s);
        // Counts changes to the link's limits. None may come, since the demo's limits are there
        // from the start and polling must not replace them.
        QObject::connect(link.get(), &MacLink::limitsChanged, [&] { ++sends; });
        popover.show();
        m_clock.advance(3s);
        QVERIFY(!link->connection());
        QCOMPARE(sends, 0);
        QVERIFY(popover.summary()->findChild<QWidget *>("usage-limit-claude-300"));
        QVERIFY(popover.summary()->findChild<QWidget *>("usage-limit-codex-300"));
    }

    void dropStopsAndReconnectAsksAtOnce()
    {
        // The service does answer, but with an empty list. The popover shows that as
        // "usage-no-limits", which is a different state from "usage-loading", where no answer has
        // come.
        auto link = connectedLink({}, QJsonArray {claudeSession("s1")}, {{"limits", QJsonArray {}}});
        QVERIFY(link);
        UsagePopover popover(link.get(), "s1", UsageClock::system(), nullptr, 30s);
        popover.show();
        QTRY_COMPARE(m_service->received("limits").size(), 1);
        QTRY_VERIFY(popover.summary()->findChild<QWidget *>("usage-no-limits"));
        m_service->drop();
        QTRY_VERIFY(!link->isConnected());
        // The earlier answer does not outlast the connection: the popover goes back to waiting
        // instead of showing old limits.
        QTRY_VERIFY(popover.summary()->findChild<QWidget *>("usage-loading"));
        settle();
        // Nothing is asked while the link is down.
        QCOMPARE(m_service->received("limits").size(), 1);
        // The reconnection waits on the link's clock; the first answer after it is at once.
        QVERIFY(QTest::qWaitFor([&] {
            // Every try moves the clock a little further, so the test needs no knowledge of how
            // long the link waits before it reconnects. The 10 seconds are real time and only
            // bound the loop.
            m_clock.advance(50ms);
            return link->isConnected();
        }, 10000));
        QTRY_COMPARE(m_service->received("limits").size(), 2);
        QTRY_VERIFY(popover.summary()->findChild<QWidget *>("usage-no-limits"));
    }

private:
    // An empty list silences nothing, so requests that arrive from now on are answered.
    void m_quietOff() { m_service->quiet({}); }
};

// The popovers are real widgets, so this test needs the full application object.
QTEST_MAIN(TestModelsLink)
#include "test_models_link.moc"
