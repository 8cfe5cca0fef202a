// The link's waiting requests against the stand-in, with the link's clock driven by hand:
// older rows from the history window, shared folder waits, the upload limit, session
// creation and model switches, one-shot reads, session commands and the outbox watchdog.

#include "LinkClients/FeatureClients.h"
#include "LinkPeers.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

QJsonArray rows(qint64 from, qint64 to, bool styled)
{
    QJsonArray out;
    for (qint64 i = from; i < to; ++i)
        out.append(styled ? QStringLiteral("\x1b[0mrow %1").arg(i) : QStringLiteral("row %1").arg(i));
    return out;
}

// Built from rows(), so the expected text cannot drift from what was pushed: rowTexts(2000, 2500,
// false) is the 500 rows 2000 to 2499.
std::vector<QString> rowTexts(qint64 from, qint64 to, bool styled)
{
    std::vector<QString> out;
    for (const QJsonValue &v : rows(from, to, styled))
        out.push_back(v.toString());
    return out;
}

} // namespace

class TestLinkRequests : public QObject {
    Q_OBJECT

private:
    // Filled when a slot connects and kept until the next one replaces it, so it outlives the
    // link, which is a local of the slot.
    std::unique_ptr<LinkService> m_service;
    // Never set back between slots, so tests may only rely on how far they advance it, not on its
    // absolute time.
    ManualClock m_clock;

    std::unique_ptr<MacLink> connectedLink(const QJsonObject &overrides = {}, const QJsonArray &sessions = {},
                                           const QStringList &extraArgs = {})
    {
        auto link = connectToNewService(m_service, &m_clock, overrides, sessions, {}, extraArgs);
        if (!link)
            return nullptr;
        // Drops the frames recorded while connecting, so that the counts in the slots start from
        // zero.
        m_service->forget();
        return link;
    }

private slots:
    // A window of rows 1000 to 2999 in epoch 7, built from a live screen and a page of history.
    void olderRowsFromTheWindow()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"subscribe", "history"});
        link->subscribe(QStringLiteral("s1"));
        // The order matters: the screen brings epoch 7 and start 3000, and the page of rows 1000
        // to 2999 is accepted because it ends right where that screen begins.
        m_service->push(QJsonArray {
            typed("screen", {{"sessionId", "s1"}, {"seq", 1}, {"cols", 80}, {"rows", 2}, {"lines", rows(3000, 3002, false)},
                             {"styled", rows(3000, 3002, true)}, {"cursor", parse(jq("{'row':0,'col':0}"))}, {"start", 3000}, {"epoch", 7}}),
            typed("history", {{"sessionId", "s1"}, {"epoch", 7}, {"start", 1000}, {"lines", rows(1000, 3000, false)}, {"styled", rows(1000, 3000, true)}}),
        });
        QTRY_COMPARE(link->scrollback(QStringLiteral("s1")).lines.size(), size_t(2000));
        QCOMPARE(link->scrollback(QStringLiteral("s1")).first, 1000);

        // From memory: rows 2000 to 2499 with the 40 styled rows before them, no frame.
        auto cached = start(link->olderRows(QStringLiteral("s1"), 2500, 7, 500));
        QTRY_VERIFY(cached.done());
        QVERIFY(cached->has_value());
        QCOMPARE((*cached)->start, 2000);
        QCOMPARE((*cached)->lines, rowTexts(2000, 2500, false));
        QCOMPARE((*cached)->styled, rowTexts(2000, 2500, true));
        QCOMPARE((*cached)->context, rowTexts(1960, 2000, true));
        // Gives a frame sent by mistake time to arrive. Without the pause the empty check below
        // could pass too early.
        settle();
        QVERIFY(m_service->received("history").isEmpty());

        // Below the window: one page of 1000 rows is asked for, and the answer is cut from it.
        auto fetched = start(link->olderRows(QStringLiteral("s1"), 1000, 7, 500));
        QTRY_COMPARE(m_service->received("history").size(), 1);
        const QJsonObject asked = m_service->received("history").first().toObject();
        QCOMPARE(asked.value("before").toInt(), 1000);
        // 500 rows were wanted, but a whole page is asked for; the rest stays in the window and
        // supplies the context.
        QCOMPARE(asked.value("count").toInt(), 1000);
        QVERIFY(!fetched.done());
        // Rows 0 to 999 join the window at its first row, 1000. The waiting request is then cut
        // from the window: rows 500 to 999, with 460 to 499 as context.
        m_service->push(typed("history", {{"sessionId", "s1"}, {"epoch", 7}, {"start", 0}, {"lines", rows(0, 1000, false)}, {"styled", rows(0, 1000, true)}}));
        QTRY_VERIFY(fetched.done());
        QVERIFY(fetched->has_value());
        QCOMPARE((*fetched)->start, 500);
        QCOMPARE((*fetched)->lines, rowTexts(500, 1000, false));
        QCOMPARE((*fetched)->context, rowTexts(460, 500, true));

        // Another epoch, or rows below row 0: nothing, and nothing is asked.
        m_service->forget();
        auto otherEpoch = start(link->olderRows(QStringLiteral("s1"), 1000, 8, 500));
        auto belowZero = start(link->olderRows(QStringLiteral("s1"), 0, 7, 500));
        QTRY_VERIFY(otherEpoch.done() && belowZero.done());
        QVERIFY(!otherEpoch->has_value());
        QVERIFY(!belowZero->has_value());
        settle();
        QVERIFY(m_service->received("history").isEmpty());
    }

    void newerHistoryRequestEndsTheOlder()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"subscribe", "history"});
        link->subscribe(QStringLiteral("s1"));
        m_service->push(typed("screen", {{"sessionId", "s1"}, {"seq", 1}, {"cols", 80}, {"rows", 1}, {"lines", rows(500, 501, false)},
                                         {"cursor", parse(jq("{'row':0,'col':0}"))}, {"start", 500}, {"epoch", 1}}));
        // The window needs the screen's epoch before a request starts, because olderRows() gives
        // nothing for an epoch that does not match.
        QTRY_VERIFY(link->scrollback(QStringLiteral("s1")).live);
        auto first = start(link->olderRows(QStringLiteral("s1"), 500, 1, 100));
        settle();
        // Counted from the first request: it is replaced at 4 s, its own time-out falls at 8 s and
        // must not touch the second, which ends by 12 s, 8 s after it began.
        m_clock.advance(4s);
        auto second = start(link->olderRows(QStringLiteral("s1"), 500, 1, 100));
        QTRY_VERIFY(first.done());
        QVERIFY(!first->has_value());
        // The two calls ask for the same rows, yet each sends its own frame; unlike folder
        // listings, they do not share a wait.
        QTRY_COMPARE(m_service->received("history").size(), 2);
        // The first request's time-out leaves the second alone; its own ends it.
        m_clock.advance(4s);
        settle();
        QVERIFY(!second.done());
        m_clock.advance(4s);
        QTRY_VERIFY(second.done());
    }

    void equalFolderRequestsShareOneWait()
    {
        auto link = connectedLink(parse(jq("{'folders':1}")));
        QVERIFY(link);
        m_service->quiet({"folders"});
        auto a = start(link->folders(QStringLiteral("/home/me")));
        auto b = start(link->folders(QStringLiteral("/home/me")));
        settle(200);
        // The second call joins the wait for the same path instead of sending another frame.
        QCOMPARE(m_service->received("folders").size(), 1);
        m_service->push(parse(jq("{'type':'folders','path':'/home/me','folders':['code','notes']}")));
        QTRY_VERIFY(a.done() && b.done());
        QVERIFY(a->has_value() && b->has_value());
        QCOMPARE((*a)->folders, (std::vector<QString> {"code", "notes"}));
        // Both callers get equal listings, though only one frame came back.
        QCOMPARE(**a, **b);

        // A listing of another path answers neither; the time-out ends both.
        auto c = start(link->folders(QStringLiteral("/srv")));
        auto d = start(link->folders(QStringLiteral("/srv")));
        // The trailing slash makes this another path: paths are compared as they stand, not
        // normalised.
        m_service->push(parse(jq("{'type':'folders','path':'/srv/','folders':[]}")));
        settle(200);
        QVERIFY(!c.done() && !d.done());
        m_clock.advance(MacLink::kFoldersTimeout);
        QTRY_VERIFY(c.done() && d.done());
        QVERIFY(!c->has_value() && !d->has_value());
        // The time-out also has to clear the entry for the path, or a later request for /srv would
        // join a wait that is already over.
        QVERIFY(!link->hasPendingFolders(QStringLiteral("/srv")));
    }

    // A folder time-out belongs to the path, not to the request that set it. The first wait is
    // answered, but its time-out still falls due at 8 s and ends the wait begun at 5 s, which is
    // then only 3 s old.
    void staleFolderTimeOutEndsALaterWait()
    {
        auto link = connectedLink(parse(jq("{'folders':1}")));
        QVERIFY(link);
        m_service->quiet({"folders"});
        auto first = start(link->folders(QStringLiteral("/p")));
        settle();
        m_service->push(parse(jq("{'type':'folders','path':'/p','folders':[]}")));
        QTRY_VERIFY(first.done());
        m_clock.advance(5s);
        auto later = start(link->folders(QStringLiteral("/p")));
        settle();
        m_clock.advance(3s);
        QTRY_VERIFY(later.done());
        QVERIFY(!later->has_value());
    }

    // The limit is inclusive: 2 x 1024 x 1024 = 2097152 bytes still go out, and one more is
    // refused.
    void uploadLimitIsTwoMebibytes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("exactly 2 MiB") << qint64(2097152) << true;
        QTest::newRow("one byte more") << qint64(2097153) << false;
    }
    void uploadLimitIsTwoMebibytes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        auto link = connectedLink();
        QVERIFY(link);
        m_service->quiet({"attachment"});
        auto result = start(link->upload(QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("big.bin"), QStringLiteral("application/octet-stream"),
                                         QByteArray(size, 'x')));
        settle(300);
        if (sent) {
            QTRY_COMPARE(m_service->received("attachment").size(), 1);
            const QJsonObject frame = m_service->received("attachment").first().toObject();
            // The limit counts the raw bytes, so the frame is decoded before its size is compared;
            // as base64 the same file takes 2796204 characters.
            QCOMPARE(QByteArray::fromBase64(frame.value("data").toString().toLatin1()).size(), size);
            QVERIFY(!result.done());
            // The answer carries the id given to upload(), u1, and the path in it is handed to the
            // caller as it came.
            m_service->push(parse(jq("{'type':'attachment.saved','id':'u1','sessionId':'s1','path':'/home/me/.quorvel/attachments/s1/big.bin','bytes':2097152}")));
            QTRY_VERIFY(result.done());
            QCOMPARE(*result, MacLink::UploadResult::saved(QStringLiteral("/home/me/.quorvel/attachments/s1/big.bin")));
        } else {
            // Refused without any frame or clock step, so the size is checked before anything is
            // sent.
            QVERIFY(result.done());
            QCOMPARE(*result, MacLink::UploadResult::failed(QStringLiteral("That file is too large to send.")));
            QVERIFY(m_service->received("attachment").isEmpty());
        }
    }

    // The link is never asked to connect, so the upload has to fail inside start(). The message
    // takes its name from the PairedDaemon, here Attic.
    void uploadWhileOfflineSendsNothing()
    {
        PairedDaemon d;
        d.id = QStringLiteral("x");
        d.name = QStringLiteral("Attic");
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        auto result = start(link.upload(QStringLiteral("u"), QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("m"), "x"));
        QVERIFY(result.done());
        QCOMPARE(*result, MacLink::UploadResult::failed(QStringLiteral("Not connected to Attic.")));
    }

    void createSettlesOnTheListedSession()
    {
        auto link = connectedLink();
        QVERIFY(link);
        m_service->quiet({"session.create"});
        auto first = start(link->createSession(QStringLiteral("Web site"), QStringLiteral("/tmp"), AgentKind::claude()));
        settle();
        m_clock.advance(3s);
        // The same name leads to the same session id, yet this call does not share the first one's
        // wait: the newer request takes its place and the older fails.
        auto second = start(link->createSession(QStringLiteral("Web site"), QStringLiteral("/tmp"), AgentKind::claude()));
        QTRY_VERIFY(first.done());
        QCOMPARE(*first, MacLink::CreateResult::failed(QStringLiteral("Replaced by a newer request.")));
        // The id is worked out before the service answers, from "qv-" and the slug of "Web site".
        // It is what later session lists are matched against.
        QCOMPARE(*link->pendingCreateId(), QStringLiteral("qv-web-site"));
        // The first call's time-out does not end the second.
        m_clock.advance(5s);
        settle();
        QVERIFY(!second.done());
        // Listed but gone: still waiting; alive: created.
        m_service->push(typed("sessions", {{"sessions", QJsonArray {sessionJson("qv-web-site", "gone")}}}));
        settle(200);
        QVERIFY(!second.done());
        // A single updated session settles the wait just as a whole list would, as long as its id
        // matches and it is not gone.
        m_service->push(typed("session.updated", {{"session", sessionJson("qv-web-site", "waiting")}}));
        QTRY_VERIFY(second.done());
        QCOMPARE(*second, MacLink::CreateResult::created(QStringLiteral("qv-web-site")));
    }

    // A live session that already has the id the new one would get cannot be told from it.
    void createRefusesAnIdInUse()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("qv-web-site", "working")});
        QVERIFY(link);
        auto result = start(link->createSession(QStringLiteral("Web site"), QStringLiteral("/tmp"), AgentKind::claude()));
        // The clash shows in the sessions the link already knows, so the call fails without asking
        // the service.
        QVERIFY(result.done());
        QCOMPARE(result->kind, MacLink::CreateResult::Kind::failed);
        // The text has to be a message for the user and not the bare id, which is what a
        // successful result carries.
        QVERIFY(result->text != QStringLiteral("qv-web-site"));
        settle();
        QVERIFY(m_service->received("session.create").isEmpty());
        // A refused request must leave no pending entry behind, or a later session with this id
        // would settle a request nobody waits for.
        QVERIFY(!link->hasPendingCreate());
    }

    void createTimesOutNamingTheComputer()
    {
        auto link = connectedLink();
        QVERIFY(link);
        m_service->quiet({"session.create"});
        auto result = start(link->createSession(QStringLiteral("Quiet"), QStringLiteral("/tmp"), AgentKind::shell()));
        settle();
        // Moves the clock by exactly the limit, so the wait has to end at the time-out and not
        // just some time after it.
        m_clock.advance(MacLink::kCreateTimeout);
        QTRY_VERIFY(result.done());
        QCOMPARE(*result, MacLink::CreateResult::failed(QStringLiteral("The computer did not answer. Try again.")));
    }

    void modelSwitchWaitsForModelAndEffort()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        m_service->quiet({"session.model"});
        auto one = start(link->switchModel(QStringLiteral("s1"), {QStringLiteral("opus"), QStringLiteral("high")}));
        auto two = start(link->switchModel(QStringLiteral("s2"), {QStringLiteral("opus"), std::nullopt}));
        // Waits are kept by session, so switches on two sessions run side by side and neither
        // replaces the other.
        QCOMPARE(link->modelSwitches().size(), size_t(2));
        QJsonObject s1 = sessionJson("s1");
        s1.insert("model", "opus");
        s1.insert("effort", "low");
        // The model already matches, but effort is low where high was asked for, so the switch is
        // only half done and the wait goes on.
        m_service->push(typed("session.updated", {{"session", s1}}));
        settle(200);
        QVERIFY(!one.done());
        s1.insert("effort", "high");
        m_service->push(typed("session.updated", {{"session", s1}}));
        QTRY_VERIFY(one.done());
        QCOMPARE(*one, MacLink::ModelSwitchResult::switched());
        // No model can be reported for s2 any more, so its removal ends the wait with a failure
        // instead of leaving it to the time-out.
        m_service->push(typed("session.removed", {{"sessionId", "s2"}}));
        QTRY_VERIFY(two.done());
        QCOMPARE(*two, MacLink::ModelSwitchResult::failed(QStringLiteral("That session has ended.")));
        QVERIFY(link->modelSwitches().empty());
    }

    void recentWordsShareOneSubscription()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"subscribe"});
        auto a = start(link->recentWords(QStringLiteral("s1")));
        auto b = start(link->recentWords(QStringLiteral("s1")));
        settle(200);
        QCOMPARE(m_service->received("subscribe").size(), 1);
        // A batch without the full flag holds only new entries. Taking it as the answer would give
        // the caller part of the words.
        m_service->push(parse(jq("{'type':'activity','sessionId':'s1','entries':[{'kind':'said','text':'partial','at':'2026-01-01T10:00:00.000Z'}]}")));
        settle(200);
        QVERIFY(!a.done());
        m_service->push(parse(jq("{'type':'activity','sessionId':'s1','full':true,'entries':[{'kind':'said','text':'hello','at':'2026-01-01T10:00:00.000Z'}]}")));
        QTRY_VERIFY(a.done() && b.done());
        QCOMPARE((*a)->size(), size_t(1));
        QCOMPARE((*a)->front().text, QStringLiteral("hello"));
        // The two reads share one subscribe, but each sends its own unsubscribe as it ends, so two
        // frames are expected for one subscription.
        QTRY_COMPARE(m_service->received("unsubscribe").size(), 2);

        // Without a full batch the read gives up after 4 s and still unsubscribes.
        m_service->forget();
        auto late = start(link->recentWords(QStringLiteral("s1")));
        settle();
        // The read must not hold the subscription for ever: it yields no value at the limit and
        // still sends its unsubscribe.
        m_clock.advance(MacLink::kReadTimeout);
        QTRY_VERIFY(late.done());
        QVERIFY(!late->has_value());
        QTRY_COMPARE(m_service->received("unsubscribe").size(), 1);
    }

    void screenWaitLeavesTheSubscriptionToTheWordsWait()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"subscribe"});
        auto words = start(link->recentWords(QStringLiteral("s1")));
        auto screen = start(link->screenNow(QStringLiteral("s1")));
        settle(200);
        // A read of words and a read of the screen do not share a frame, unlike two reads of the
        // same sort, so there are two subscribes.
        QCOMPARE(m_service->received("subscribe").size(), 2);
        m_service->push(parse(jq("{'type':'screen','sessionId':'s1','seq':1,'cols':80,'rows':1,'lines':['$'],'cursor':{'row':0,'col':1}}")));
        QTRY_VERIFY(screen.done());
        QVERIFY(screen->has_value());
        settle(200);
        // The words read still waits on s1. An unsubscribe now would cut off the activity it
        // needs, so the screen read leaves without sending one.
        QVERIFY(m_service->received("unsubscribe").isEmpty());
        m_clock.advance(MacLink::kReadTimeout);
        QTRY_VERIFY(words.done());
        // The last read to end sends the one unsubscribe, here after its time-out.
        QTRY_COMPARE(m_service->received("unsubscribe").size(), 1);
    }

    void previewsAndDeletesReplaceTheOlder()
    {
        auto link = connectedLink(parse(jq("{'conversationDelete':1}")));
        QVERIFY(link);
        m_service->quiet({"conversation.preview", "conversation.delete"});
        auto first = start(link->preview(QStringLiteral("c1")));
        settle();
        m_clock.advance(2s);
        auto second = start(link->preview(QStringLiteral("c1")));
        // Asking again for c1 ends the older preview with no value, although no answer has come.
        QTRY_VERIFY(first.done());
        QVERIFY(!first->has_value());
        // The first one's time-out ends whatever preview of c1 waits then.
        m_clock.advance(6s);
        // The second preview is only 6 s old. The time-out set by the first goes by the
        // conversation's id, as it does for folders, and so ends this one too.
        QTRY_VERIFY(second.done());

        auto del1 = start(link->deleteConversation(QStringLiteral("c1")));
        // Only one deletion waits at a time, so asking for c2 replaces the wait for c1 although
        // the ids differ.
        auto del2 = start(link->deleteConversation(QStringLiteral("c2")));
        QTRY_VERIFY(del1.done());
        // The first star reads the task's result and the second the text inside the optional; a
        // value here means failure.
        QCOMPARE(**del1, QStringLiteral("Replaced by a newer request."));
        // There is no separate answer to a deletion. The list is the sign, and while it still
        // names c2 the wait goes on.
        m_service->push(parse(jq("{'type':'conversations','conversations':[{'id':'c2','cwd':'/x','title':'t','updatedAt':'2026-01-01T10:00:00.000Z'}]}")));
        settle(200);
        QVERIFY(!del2.done());
        // A list without c2 means it is gone, so the result is an empty optional, which stands for
        // success.
        m_service->push(parse(jq("{'type':'conversations','conversations':[]}")));
        QTRY_VERIFY(del2.done());
        QVERIFY(!del2->has_value());
    }

    void deleteWithoutTheCapabilityNamesTheComputer()
    {
        auto link = connectedLink({{QStringLiteral("conversationDelete"), 0}});
        QVERIFY(link);
        auto result = start(link->deleteConversation(QStringLiteral("c1")));
        // Done at once: the link knows from the service's own description that it cannot delete,
        // so there is nothing to wait for.
        QVERIFY(result.done());
        QCOMPARE(**result, QStringLiteral("Studio cannot delete conversations. Update Quorvel on the computer."));
    }

    void killSessionEndsWhatBelongsToIt()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        m_service->quiet({"session.model", "input", "session.kill"});
        auto model = start(link->switchModel(QStringLiteral("s1"), {QStringLiteral("opus"), std::nullopt}));
        const auto flying = link->enqueue(QStringLiteral("s1"), QStringLiteral("one"));
        // The first prompt is in flight and unanswered, so this one has to wait behind it. The two
        // states are treated differently when the session ends.
        const auto waiting = link->enqueue(QStringLiteral("s1"), QStringLiteral("two"));
        QVERIFY(link->killSession(QStringLiteral("s1")));
        QTRY_COMPARE(m_service->received("session.kill").size(), 1);
        // Until its service removes it, the session is still there: a refused end hides nothing.
        QTest::qWait(50);
        QCOMPARE(link->sessions().size(), size_t(2));
        // killSession() only sends the request. The model switch and the waiting prompt are
        // untouched until the service reports the removal.
        QVERIFY(!model.done());
        QCOMPARE(link->outbox().prompts[*link->outbox().index(*waiting)].state, OutgoingPrompt::State::waiting());
        m_service->push(QJsonObject {{"type", "session.removed"}, {"sessionId", "s1"}});
        QTRY_VERIFY(model.done());
        QCOMPARE(*model, MacLink::ModelSwitchResult::failed(QStringLiteral("That session has ended.")));
        // This prompt has already gone out and may have arrived, so it is not marked as failed;
        // only the one never sent is.
        QCOMPARE(link->outbox().prompts[*link->outbox().index(*flying)].state, OutgoingPrompt::State::sending());
        QCOMPARE(link->outbox().prompts[*link->outbox().index(*waiting)].state, OutgoingPrompt::State::failed(QStringLiteral("The session has ended.")));
        QCOMPARE(link->sessions().size(), size_t(1));

        link->disconnect();
        // Offline the command is refused with false and an error text, and s2 stays in the list
        // because nothing has ended it.
        QVERIFY(!link->killSession(QStringLiteral("s2")));
        QCOMPARE(*link->lastError(), QStringLiteral("Not connected to the computer."));
        QCOMPARE(link->sessions().size(), size_t(1));
    }

    void groupsMoveAndRename()
    {
        QJsonObject a = sessionJson("a"), b = sessionJson("b"), c = sessionJson("c"), d = sessionJson("d");
        for (auto *s : {&a, &b, &c})
            s->insert("group", "g1");
        a.insert("order", 0);
        b.insert("order", 1);
        c.insert("order", 2);
        auto link = connectedLink(parse(jq("{'groupNames':1}")), QJsonArray {a, b, c, d});
        QVERIFY(link);
        QVERIFY(link->groupOrder());
        // The link applies the move itself, without waiting for the service. Inserting d at index
        // 1 keeps a at 0 and shifts b from 1 to 2 and c from 2 to 3, so the orders stay free of
        // duplicates.
        QVERIFY(link->moveSession(QStringLiteral("d"), QStringLiteral("g1"), 1));
        QCOMPARE(link->session(QStringLiteral("d"))->order, std::optional<qint64>(1));
        QCOMPARE(link->session(QStringLiteral("a"))->order, std::optional<qint64>(0));
        QCOMPARE(link->session(QStringLiteral("b"))->order, std::optional<qint64>(2));
        QCOMPARE(link->session(QStringLiteral("c"))->order, std::optional<qint64>(3));

        // An index below zero becomes 0, which puts g2 first. The list passed in is the order the
        // move starts from.
        QVERIFY(link->moveGroup(QStringLiteral("g2"), -3, {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3")}));
        QCOMPARE(*link->groupOrder(), (std::vector<QString> {"g2", "g1", "g3"}));
        // Too large an index becomes the last place. With g2 taken out two groups remain, so the
        // highest index is 2.
        QVERIFY(link->moveGroup(QStringLiteral("g2"), 99, *link->groupOrder()));
        QCOMPARE(*link->groupOrder(), (std::vector<QString> {"g1", "g3", "g2"}));
        QTRY_COMPARE(m_service->received("group.move").size(), 2);
        // The frame carries the corrected index and not the 99 that was asked for.
        QCOMPARE(m_service->received("group.move").last().toObject().value("index").toInt(), 2);

        // The name is kept on the sessions, so renaming a group has to change each of its members;
        // b stands for them here.
        QVERIFY(link->renameGroup(QStringLiteral("g1"), QStringLiteral("Web")));
        QCOMPARE(link->session(QStringLiteral("b"))->groupName, std::optional<QString>(QStringLiteral("Web")));
        // No name removes the group's name from its sessions; the group itself is not dissolved.
        QVERIFY(link->renameGroup(QStringLiteral("g1"), std::nullopt));
        QVERIFY(!link->session(QStringLiteral("b"))->groupName);
    }

    void moveGroupNeedsAnOrder()
    {
        PairedDaemon d;
        d.name = QStringLiteral("X");
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        // This link never connected and has no group order to change, so the move returns false.
        // It sets no error either, so lastError() stays empty.
        QVERIFY(!link.moveGroup(QStringLiteral("g"), 0, {}));
        QVERIFY(!link.lastError());
    }

    // Acknowledged input: the prompt in flight is listed after 1.5 s, sent again after 15 s.
    void outboxWatchdogResendsTheSameId()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"input"});
        const auto id = link->enqueue(QStringLiteral("s1"), QStringLiteral("hello"));
        QTRY_COMPARE(m_service->received("input").size(), 1);
        // A prompt that is acknowledged quickly never needs to be listed, so at first it is hidden
        // although it is already in the outbox.
        QVERIFY(!link->outbox().prompts.front().isShown);
        m_clock.advance(1500ms);
        // Checked without waiting: the clock's advance() itself runs what falls due.
        QVERIFY(link->outbox().prompts.front().isShown);
        QCOMPARE(link->outbox().prompts.front().caption(link->daemon().name, true), QStringLiteral("Sending…"));
        // 1.5 s and 13.5 s make the 15 s after which an unanswered prompt is sent again.
        m_clock.advance(13500ms);
        QTRY_COMPARE(m_service->received("input").size(), 2);
        // The repeat has to carry the first id, as that is what marks it as the same prompt and
        // not a second one.
        QCOMPARE(m_service->received("input").last().toObject().value("id").toString(), *id);
    }

    void planModeFollowsTheService()
    {
        QJsonObject s1 = sessionJson("s1");
        auto link = connectedLink(parse(jq("{'plans':1}")), QJsonArray {s1});
        QVERIFY(link);
        // A refusal ends the wait at the next poll.
        m_service->quiet({"session.mode"});
        auto refused = start(link->enterPlanMode(QStringLiteral("s1")));
        QTRY_COMPARE(m_service->received("session.mode").size(), 1);
        QCOMPARE(m_service->received("session.mode").first().toObject().value("mode").toString(), QStringLiteral("plan"));
        m_service->pushText("{'type':'error','code':'bad_frame','message':'No plans here.','ref':'session.mode'}");
        settle(200);
        // The refusal is only noted when it arrives. The waiting task reads the note at its next
        // poll, which is why the clock has to move before it ends.
        QVERIFY(link->planModeRefused().count(QStringLiteral("s1")));
        m_clock.advance(MacLink::kPlanModePoll);
        QTRY_VERIFY(refused.done());
        QVERIFY(!*refused);
        // Both records have to be cleared as the wait ends. A leftover refusal would end the next
        // attempt on s1 at its first poll.
        QVERIFY(link->pendingPlanModes().empty());
        QVERIFY(link->planModeRefused().empty());

        auto entered = start(link->enterPlanMode(QStringLiteral("s1")));
        // Polls that find neither a plan nor a refusal do not end the wait, so it is still open
        // after three of them.
        m_clock.advance(MacLink::kPlanModePoll * 3);
        QVERIFY(!entered.done());
        s1.insert("plan", parse(jq("{'planning':true,'writing':false}")));
        m_service->push(typed("session.updated", {{"session", s1}}));
        // The update has to be applied before the clock moves; otherwise the poll would still see
        // the session without a plan.
        QTRY_VERIFY(link->session(QStringLiteral("s1"))->plan);
        m_clock.advance(MacLink::kPlanModePoll);
        QTRY_VERIFY(entered.done());
        QVERIFY(*entered);
        // Already planning: true without asking.
        m_service->forget();
        auto again = start(link->enterPlanMode(QStringLiteral("s1")));
        QVERIFY(again.done() && *again);
        settle();
        QVERIFY(m_service->received("session.mode").isEmpty());
    }

    void planModeNeedsPlans()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")}, {QStringLiteral("--without"), QStringLiteral("plans")});
        QVERIFY(link);
        auto result = start(link->enterPlanMode(QStringLiteral("s1")));
        // Without plans on the service the answer is false at once, with no frame and no polling.
        QVERIFY(result.done());
        QVERIFY(!*result);
        settle();
        QVERIFY(m_service->received("session.mode").isEmpty());
    }

    void answerCarriesPlanFieldsOnlyWhereOffered_data()
    {
        QTest::addColumn<bool>("plans");
        QTest::newRow("plans offered") << true;
        QTest::newRow("no plans") << false;
    }
    void answerCarriesPlanFieldsOnlyWhereOffered()
    {
        QFETCH(bool, plans);
        auto link = connectedLink(plans ? parse(jq("{'plans':1}")) : QJsonObject {}, QJsonArray {sessionJson("s1")},
                                  plans ? QStringList {} : QStringList {QStringLiteral("--without"), QStringLiteral("plans")});
        QVERIFY(link);
        m_service->quiet({"prompt.answer"});
        m_service->push(typed("prompt", promptJson("s1", "p1")));
        QTRY_COMPARE(link->prompts().all.size(), size_t(1));
        // The same call is made in both cases, so it is the link that leaves out the build and the
        // note when the service offers no plans.
        QVERIFY(link->answer(link->prompts().all.front(), true, std::nullopt, std::nullopt, PlanBuild::acceptEdits, QStringLiteral("go")));
        QTRY_COMPARE(m_service->received("prompt.answer").size(), 1);
        const QJsonObject frame = m_service->received("prompt.answer").first().toObject();
        QCOMPARE(frame.value("allow").toBool(), true);
        // A field that is missing and one that is null both count as not sent. The yes or no
        // itself goes out either way.
        QCOMPARE(frame.contains("build") && !frame.value("build").isNull(), plans);
        QCOMPARE(frame.contains("note") && !frame.value("note").isNull(), plans);
        // The service stays silent, so the prompt remains in answering(), while sent() remembers
        // which answer was given for use when the prompt is closed.
        QVERIFY(link->answering().count(QStringLiteral("p1")));
        QCOMPARE(link->sent().at(QStringLiteral("p1")), true);
    }

    void setAddressReconnectsOverTheNetwork()
    {
        auto link = connectedLink();
        QVERIFY(link);
        link->connect(ConnectionRoute::Kind::relay);
        QCOMPARE(link->preferredRoute(), ConnectionRoute::Kind::relay);
        QSignalSpy daemon(link.get(), &MacLink::daemonChanged);
        link->setAddress(QStringLiteral("127.0.0.1"), link->daemon().port, QStringLiteral("Renamed"));
        // Read right after the call, before the event loop runs, so all three signals come from
        // setAddress() itself.
        QCOMPARE(daemon.count(), 3);
        QCOMPARE(link->daemon().name, QStringLiteral("Renamed"));
        // A new address concerns the local network, so it also undoes the earlier preference for
        // the relay.
        QCOMPARE(link->preferredRoute(), ConnectionRoute::Kind::lan);
        QVERIFY(waitConnected(*link));
        // The name typed here lasts only until the service describes itself on connecting; then
        // its own name, Studio, takes over.
        QTRY_COMPARE(link->daemon().name, QStringLiteral("Studio"));
        QCOMPARE(link->id(), QStringLiteral("studio"));
    }

    // Waits still open when their link goes end with their neutral answers.
    void releasedLinkEndsItsWaits()
    {
        auto link = connectedLink(parse(jq("{'folders':1}")), QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"folders", "session.create", "subscribe"});
        auto listing = start(link->folders(QStringLiteral("/p")));
        auto create = start(link->createSession(QStringLiteral("Later"), QStringLiteral("/tmp"), AgentKind::claude()));
        auto words = start(link->recentWords(QStringLiteral("s1")));
        // The three requests have to be waiting before the link is destroyed, so that this tests
        // waits that are cut off and not ones that never began.
        settle();
        // The tasks outlive the link. Each has to finish without touching it: the listing and the
        // words with no value, the creation with a failure.
        link.reset();
        QTRY_VERIFY(listing.done() && create.done() && words.done());
        QVERIFY(!listing->has_value());
        QCOMPARE(create->kind, MacLink::CreateResult::Kind::failed);
        QVERIFY(!words->has_value());
    }

    // Without acknowledgements every waiting prompt goes at once, without an id.
    void unacknowledgedInputGoesAllAtOnce()
    {
        // Sets the service up by hand instead of using connectedLink(), because the prompts have
        // to be queued before the link connects.
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start(parse(jq("{'inputSent':0}")), QJsonArray {sessionJson("s1")}));
        MacLink link(m_service->record(), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        // Prompts are accepted while offline and wait in the outbox, and their caption names the
        // computer they are for.
        for (const char *text : {"one", "two", "three"})
            QVERIFY(link.enqueue(QStringLiteral("s1"), QString::fromLatin1(text)));
        QCOMPARE(link.outbox().prompts.front().caption(link.daemon().name, false), QStringLiteral("Waiting for Studio · sends when it reconnects"));
        link.connect();
        QVERIFY(waitConnected(link));
        // With no acknowledgement to wait for, one prompt does not hold back the next: all three
        // go out on connecting.
        QTRY_COMPARE(m_service->received("input").size(), 3);
        for (const QJsonValue &v : m_service->received("input"))
            QVERIFY(!v.toObject().contains("id") || v.toObject().value("id").isNull());
        QVERIFY(!link.acknowledgesInput());
        // No reply will ever confirm them, so prompts count as sent once they have been written.
        for (const OutgoingPrompt &p : link.outbox().prompts)
            QCOMPARE(p.state, OutgoingPrompt::State::sent());
        // Sent prompts stay in the outbox for a short while and are gone after 2 s at the latest.
        m_clock.advance(2s);
        QVERIFY(link.outbox().prompts.empty());
    }

    void removedSessionTakesItsViewsAlong()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        m_service->quiet({"input"});
        const auto flying = link->enqueue(QStringLiteral("s1"), QStringLiteral("one"));
        const auto waiting = link->enqueue(QStringLiteral("s1"), QStringLiteral("two"));
        m_service->push(QJsonArray {typed("prompt", promptJson("s1", "p1")), typed("prompt", promptJson("s2", "p2")),
                                    parse(jq("{'type':'activity','sessionId':'s1','entries':[{'kind':'said','text':'x','at':'2026-01-01T10:00:00.000Z'}]}")),
                                    parse(jq("{'type':'screen','sessionId':'s1','seq':1,'cols':80,'rows':1,'lines':['$'],'cursor':{'row':0,'col':1}}"))});
        // The screen is the last frame of the batch, so once it has arrived the activity before it
        // has been applied as well.
        QTRY_VERIFY(link->screens().count(QStringLiteral("s1")) && link->prompts().all.size() == 2);
        int callbacks = 0;
        link->onSessionsChanged = [&](MacLink *, const std::vector<Session> &) { ++callbacks; };
        QSignalSpy sessions(link.get(), &MacLink::sessionsChanged);
        // The second removal names a session that was never listed. It still emits
        // sessionsChanged, hence two signals, but the callback runs only for the one that changed
        // the list.
        m_service->push(QJsonArray {typed("session.removed", {{"sessionId", "s1"}}), typed("session.removed", {{"sessionId", "nobody"}})});
        QTRY_COMPARE(sessions.count(), 2);
        QCOMPARE(callbacks, 1);
        QVERIFY(!link->screens().count(QStringLiteral("s1")));
        QVERIFY(!link->activity().count(QStringLiteral("s1")));
        QCOMPARE(link->prompts().all.size(), size_t(1));
        QCOMPARE(link->prompts().all.front().promptId, QStringLiteral("p2"));
        // The prompt in flight keeps its state, as its fate is unknown; the one behind it can no
        // longer be sent and fails.
        QCOMPARE(link->outbox().prompts[*link->outbox().index(*flying)].state, OutgoingPrompt::State::sending());
        QCOMPARE(link->outbox().prompts[*link->outbox().index(*waiting)].state, OutgoingPrompt::State::failed(QStringLiteral("The session has ended.")));
    }

    // What a service sends about sessions it does not list is not kept: prompts of such a
    // session are dropped as they come, and a new list that leaves a session out takes its
    // prompts, screen and activity along, unless this link still follows it.
    void onlyListedSessionsKeepWhatTheServiceSends()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1"), sessionJson("s2"), sessionJson("s3")});
        QVERIFY(link);
        // This subscription is what later saves the prompt and activity of s3 when the list no
        // longer names it.
        link->subscribe(QStringLiteral("s3"));
        const QJsonObject activity = parse(jq("{'type':'activity','sessionId':'s1','entries':[{'kind':'said','text':'x','at':'2026-01-01T10:00:00.000Z'}]}"));
        QJsonObject activity3 = activity;
        activity3.insert("sessionId", "s3");
        // The ghost prompt comes first in the batch, so it has been dealt with by the time the
        // later frames show up, and its absence from the list means something.
        m_service->push(QJsonArray {typed("prompt", promptJson("ghost", "p0")), typed("prompt", promptJson("s1", "p1")),
                                    typed("prompt", promptJson("s2", "p2")), typed("prompt", promptJson("s3", "p3")), activity, activity3,
                                    parse(jq("{'type':'screen','sessionId':'s1','seq':1,'cols':80,'rows':1,'lines':['$'],'cursor':{'row':0,'col':1}}"))});
        QTRY_VERIFY(link->screens().count(QStringLiteral("s1")) && link->activity().count(QStringLiteral("s3")));
        QStringList prompts;
        for (const Prompt &p : link->prompts().all)
            prompts << p.promptId;
        QCOMPARE(prompts, (QStringList {"p1", "p2", "p3"}));

        // s1 and s3 are no longer listed; s3 is still subscribed here.
        m_service->push(typed("sessions", {{"sessions", QJsonArray {sessionJson("s2")}}}));
        QTRY_COMPARE(link->sessions().size(), size_t(1));
        prompts.clear();
        for (const Prompt &p : link->prompts().all)
            prompts << p.promptId;
        // p1 goes with its session. p2 stays because s2 is listed, and p3 because s3 is still
        // followed; their order does not change.
        QCOMPARE(prompts, (QStringList {"p2", "p3"}));
        QVERIFY(!link->screens().count(QStringLiteral("s1")));
        QVERIFY(!link->activity().count(QStringLiteral("s1")));
        QVERIFY(link->activity().count(QStringLiteral("s3")));
    }

    void activityKeepsTheNewest200()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        // Entries are numbered by their text, so batch(150, 100, false) holds 150 to 249 and shows
        // which ones survive.
        auto batch = [](int from, int count, bool full) {
            QJsonArray entries;
            for (int i = from; i < from + count; ++i)
                entries.append(QJsonObject {{"kind", "said"}, {"text", QString::number(i)}, {"at", "2026-01-01T10:00:00.000Z"}});
            QJsonObject a {{"sessionId", "s1"}, {"entries", entries}};
            if (full)
                a.insert("full", true);
            return typed("activity", a);
        };
        // The full batch sets the list to 0 to 149 and the second one is added to it. That makes
        // 250 entries, and dropping the oldest 50 leaves 50 to 249.
        m_service->push(QJsonArray {batch(0, 150, true), batch(150, 100, false)});
        QTRY_VERIFY(link->activity().count(QStringLiteral("s1")) && link->activity().at(QStringLiteral("s1")).entries.size() == 200);
        QTRY_COMPARE(link->activity().at(QStringLiteral("s1")).entries.back().text, QStringLiteral("249"));
        QCOMPARE(link->activity().at(QStringLiteral("s1")).entries.front().text, QStringLiteral("50"));
    }

    void welcomeWithoutTerminalsOpensNone()
    {
        // A service that offers no terminals.
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")}, {QStringLiteral("--without"), QStringLiteral("term")});
        QVERIFY(link);
        QVERIFY(!link->streamsTerminal());
        // Registering is allowed even though the service has no terminals; it must just not lead
        // to a frame, now or after a reconnect.
        link->registerTerminal(QStringLiteral("s1"), TermSink {}, 80, 24);
        settle(200);
        // Forgotten before the drop, so the check below sees only what is sent on the new
        // connection, the moment when registered terminals would be opened again.
        m_service->forget();
        m_service->drop();
        QVERIFY(QTest::qWaitFor([&] { return !link->isConnected(); }, 5000));
        QVERIFY(waitConnected(*link));
        settle(300);
        QVERIFY(m_service->received("term.open").isEmpty());
        // Nothing may be left queued either, or the request would go out later.
        QVERIFY(link->termQueue().isEmpty());
    }

    void terminalOutputReachesItsSink()
    {
        auto link = connectedLink(parse(jq("{'term':1}")), QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        QByteArray seen;
        QString closed;
        link->registerTerminal(QStringLiteral("s1"),
                               TermSink {[&](const QByteArray &data, bool) { seen += data; }, [&](const QString &why) { closed = why; }}, 80, 24);
        // The batch puts more output of s1 after its close, and output for s9, which has no sink.
        // Both pieces for s1 have to arrive, in order, and nothing from s9.
        m_service->push(QJsonArray {parse(jq("{'type':'term.output','sessionId':'s1','data':'aGk=','reset':false}")),
                                    parse(jq("{'type':'term.closed','sessionId':'s1','reason':'exited'}")),
                                    parse(jq("{'type':'term.output','sessionId':'s1','data':'IQ==','reset':false}")),
                                    parse(jq("{'type':'term.output','sessionId':'s9','data':'eA==','reset':false}"))});
        QTRY_COMPARE(seen, QByteArray("hi!"));
        QCOMPARE(closed, QStringLiteral("exited"));
        // A close reported by the service tells the sink why but does not remove its registration,
        // which is how the later output still finds it.
        QVERIFY(link->terms().count(QStringLiteral("s1")));
    }
};

QTEST_MAIN(TestLinkRequests)
#include "test_link_requests.moc"
