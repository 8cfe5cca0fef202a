/*
 * Checks the queue of outgoing prompts as a plain value, the sorted list of open questions, and
 * the sender that moves queued prompts onto a connection. The sender sees the link only through
 * hooks into LinkSide, whose flags a test flips and whose list of written frames it reads back.
 * Flipping a flag tells the sender nothing: a test then calls flush or requeueSending, as the link
 * would. Time moves only through the manual clock, so limits are checked to the millisecond: 1.5 s
 * until a prompt in flight is listed, 15 s until it is sent again, 2 s until a sent one is
 * dropped.
 */
#include "Link/LinkClock.h"
#include "Link/Outbox.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <memory>

using namespace quorvel;
using namespace std::chrono_literals;
using Kind = OutgoingPrompt::State::Kind;
using State = OutgoingPrompt::State;

// QTest carries column values in QVariant, so the enum must be declared as a metatype before
// addColumn<Kind> and QFETCH can use it.
Q_DECLARE_METATYPE(OutgoingPrompt::State::Kind)

namespace {

// The link's side of the sender: its connection state and the frames its connection wrote.
struct LinkSide {
    bool connected = true;
    // The connection takes frames; false models one that drops them (gone or not connected).
    bool writes = true;
    // True lets one prompt at a time be in flight, with an id to acknowledge; false makes the
    // sender write everything at once, without ids.
    bool acknowledges = true;
    bool demo = false;
    std::vector<ClientFrame> written;

    // The lambdas hold this object's address and read the flags on each call, so a test can change
    // them midway. The object must therefore outlive the sender and stay where it is: hooks taken
    // before a copy or move would still look at the old one.
    OutboxSender::Hooks hooks()
    {
        return {
            .send = [this](const ClientFrame &f) {
                // A refused frame is not recorded, so the written list holds just what the
                // connection took.
                if (!connected || !writes)
                    return false;
                written.push_back(f);
                return true;
            },
            .isConnected = [this] { return connected; },
            .acknowledgesInput = [this] { return acknowledges; },
            .isDemo = [this] { return demo; },
        };
    }

    // Uses at(), so an index past the frames written throws instead of reading stray memory.
    QByteArray json(size_t i) const { return written.at(i).encode(); }
};

OutgoingPrompt prompt(QString id, QString session, State state, bool shown)
{
    return OutgoingPrompt {.id = std::move(id), .sessionId = std::move(session), .text = QStringLiteral("t"), .state = std::move(state), .isShown = shown};
}

// The offset in seconds sets the place in the sorted list: a prompt with 10 comes before one with
// 20. A fixed base in UTC keeps the order independent of the machine's clock and time zone.
Prompt openPrompt(QString session, QString id, qint64 secs, Prompt::Kind kind = Prompt::Kind::permission)
{
    Prompt p;
    p.sessionId = std::move(session);
    p.promptId = std::move(id);
    p.since = QDateTime::fromSecsSinceEpoch(1'750'000'000 + secs, Qt::UTC);
    p.kind = kind;
    return p;
}

QStringList ids(const OpenPrompts &open)
{
    QStringList out;
    for (const auto &p : open.all)
        out << p.promptId;
    return out;
}

// Builds the exact bytes expected for an input frame, with its keys in alphabetical order and no
// id key at all when the id is empty. Session and text go in without JSON escaping, so pass plain
// words without quotes or backslashes.
QByteArray inputJson(const QString &session, const QString &text, const QString &id)
{
    QByteArray s = test::jq("{");
    if (!id.isEmpty())
        s += test::jq("'id':'") + id.toUtf8() + test::jq("',");
    s += test::jq("'sessionId':'") + session.toUtf8() + test::jq("','submit':true,'text':'") + text.toUtf8() + test::jq("','type':'input'}");
    return s;
}

} // namespace

// The tests share no state: each one builds its own values, or its own clock, link and sender.
class TestOutbox : public QObject {
    Q_OBJECT

private slots:
    // ---- captions ---------------------------------------------------------------------------

    void captions_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("caption");

        QTest::newRow("waiting, connected") << Kind::waiting << QString() << true << QStringLiteral("Queued");
        QTest::newRow("waiting, not connected") << Kind::waiting << QString() << false
                                                << QStringLiteral(u"Waiting for Studio \u00B7 sends when it reconnects");
        QTest::newRow("sending") << Kind::sending << QString() << true << QStringLiteral(u"Sending\u2026");
        // A frame already written keeps the "Sending" caption even when the link is down; the
        // connection changes the words just for a waiting prompt.
        QTest::newRow("sending, not connected") << Kind::sending << QString() << false << QStringLiteral(u"Sending\u2026");
        QTest::newRow("sent") << Kind::sent << QString() << false << QStringLiteral("Sent");
        QTest::newRow("failed") << Kind::failed << QStringLiteral("The session has ended.") << true
                                << QStringLiteral(u"Not sent \u00B7 The session has ended.");
        QTest::newRow("failed, not connected") << Kind::failed << QStringLiteral("Busy") << false
                                               << QStringLiteral(u"Not sent \u00B7 Busy");
    }

    // The computer's name is fixed to "Studio", which appears in the caption of a waiting prompt
    // without a connection.
    void captions()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, reason);
        QFETCH(bool, connected);
        QFETCH(QString, caption);
        const auto p = prompt(QStringLiteral("a"), QStringLiteral("s"), State {kind, reason}, true);
        QCOMPARE(p.caption(QStringLiteral("Studio"), connected), caption);
    }

    // ---- the outbox value -------------------------------------------------------------------

    // One prompt of a given state and visibility, one operation, what is left.
    void stateOperations_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("operation");
        // Of the operations, just remove gives an answer; for the others the local stays false, so
        // their rows expect false here.
        QTest::addColumn<bool>("result");
        // When this is false the prompt is gone, and the two columns after it are filled in but
        // not compared.
        QTest::addColumn<bool>("present");
        QTest::addColumn<Kind>("after");
        QTest::addColumn<bool>("shownAfter");

        // Whether the prompt was listed decides its end: a hidden one disappears on success, while
        // a listed one stays as sent so that the person sees the result.
        QTest::newRow("markSent hidden") << Kind::sending << false << QStringLiteral("markSent") << false << false << Kind::sending << false;
        QTest::newRow("markSent shown") << Kind::sending << true << QStringLiteral("markSent") << false << true << Kind::sent << true;
        QTest::newRow("remove waiting") << Kind::waiting << true << QStringLiteral("remove") << true << false << Kind::waiting << true;
        // The frame is already out at this point, so taking the prompt off the list could not call
        // it back.
        QTest::newRow("remove sending refused") << Kind::sending << true << QStringLiteral("remove") << false << true << Kind::sending << true;
        QTest::newRow("remove sent") << Kind::sent << true << QStringLiteral("remove") << true << false << Kind::sent << true;
        QTest::newRow("remove failed") << Kind::failed << true << QStringLiteral("remove") << true << false << Kind::failed << true;
        QTest::newRow("retry failed") << Kind::failed << true << QStringLiteral("retry") << false << true << Kind::waiting << true;
        // Retry acts on failed prompts alone; in the other three states it must leave both kind
        // and visibility as they were.
        QTest::newRow("retry waiting") << Kind::waiting << false << QStringLiteral("retry") << false << true << Kind::waiting << false;
        QTest::newRow("retry sent") << Kind::sent << true << QStringLiteral("retry") << false << true << Kind::sent << true;
        QTest::newRow("retry sending") << Kind::sending << false << QStringLiteral("retry") << false << true << Kind::sending << false;
        // A failure lists the prompt from whichever state it comes, because a hidden failure would
        // never reach the person.
        QTest::newRow("fail waiting") << Kind::waiting << false << QStringLiteral("fail") << false << true << Kind::failed << true;
        QTest::newRow("fail sending") << Kind::sending << false << QStringLiteral("fail") << false << true << Kind::failed << true;
        QTest::newRow("fail sent") << Kind::sent << true << QStringLiteral("fail") << false << true << Kind::failed << true;
        // Unlike fail, failAll touches waiting prompts only. One in flight may still be answered,
        // and a sent one is already delivered.
        QTest::newRow("failAll waiting") << Kind::waiting << false << QStringLiteral("failAll") << false << true << Kind::failed << true;
        QTest::newRow("failAll sending untouched") << Kind::sending << false << QStringLiteral("failAll") << false << true << Kind::sending << false;
        QTest::newRow("failAll sent untouched") << Kind::sent << true << QStringLiteral("failAll") << false << true << Kind::sent << true;
        // Going back to waiting also lists the prompt, while one that was waiting all along keeps
        // its visibility.
        QTest::newRow("requeue sending") << Kind::sending << false << QStringLiteral("requeueSending") << false << true << Kind::waiting << true;
        QTest::newRow("requeue waiting untouched") << Kind::waiting << false << QStringLiteral("requeueSending") << false << true << Kind::waiting << false;
    }

    void stateOperations()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, shown);
        QFETCH(QString, operation);
        QFETCH(bool, result);
        QFETCH(bool, present);
        QFETCH(Kind, after);
        QFETCH(bool, shownAfter);

        const QString id = QStringLiteral("p1");
        // A failed prompt starts with a reason of its own, so the "Refused" checked later can't be
        // mistaken for an old value; the other states start without one.
        const State start = kind == Kind::failed ? State::failed(QStringLiteral("earlier")) : State {kind, {}};
        Outbox box;
        box.prompts.push_back(prompt(id, QStringLiteral("s1"), start, shown));
        // A prompt of another session that no operation on p1 or on s1 may touch.
        const OutgoingPrompt other = prompt(QStringLiteral("p2"), QStringLiteral("s2"), State::waiting(), false);
        box.prompts.push_back(other);

        bool answer = false;
        // A new operation needs its own branch: a name that matches none runs nothing and would
        // still satisfy a row that expects no change.
        if (operation == "markSent")
            box.markSent(id);
        else if (operation == "remove")
            answer = box.remove(id);
        else if (operation == "retry")
            box.retry(id);
        else if (operation == "fail")
            box.fail(id, QStringLiteral("Refused"));
        else if (operation == "failAll")
            box.failAll(QStringLiteral("s1"));
        else if (operation == "requeueSending")
            box.requeueSending();
        QCOMPARE(answer, result);

        const auto i = box.index(id);
        QCOMPARE(i.has_value(), present);
        if (present) {
            QCOMPARE(box.prompts[*i].state.kind, after);
            QCOMPARE(box.prompts[*i].isShown, shownAfter);
            if (operation == "fail")
                QCOMPARE(box.prompts[*i].state.reason, QStringLiteral("Refused"));
            if (operation == "failAll" && after == Kind::failed)
                QCOMPARE(box.prompts[*i].state.reason, QStringLiteral("The session has ended."));
        }
        // The untouched prompt was added last, so back() finds it whether or not the first one was
        // removed. The comparison covers the whole value, its hidden flag included.
        QCOMPARE(box.prompts.back(), other);
    }

    void absentIdsChangeNothing()
    {
        Outbox box;
        box.prompts.push_back(prompt(QStringLiteral("p1"), QStringLiteral("s1"), State::sending(), false));
        // A full copy, so the comparison at the end would also notice a changed text, reason or
        // order.
        const Outbox before = box;
        box.markSent(QStringLiteral("x"));
        QVERIFY(!box.remove(QStringLiteral("x")));
        box.retry(QStringLiteral("x"));
        box.fail(QStringLiteral("x"), QStringLiteral("no"));
        box.failAll(QStringLiteral("s9"));
        QCOMPARE(box, before);
        QVERIFY(!box.index(QStringLiteral("x")));
    }

    void queries()
    {
        Outbox box;
        box.prompts = {
            prompt("a", "s1", State::sent(), true),
            prompt("b", "s1", State::waiting(), false),
            prompt("c", "s2", State::sending(), false),
            prompt("d", "s1", State::failed("x"), true),
            prompt("e", "s2", State::waiting(), true),
        };
        // The index counts through the whole list, across sessions: "d" is the third prompt of s1
        // but sits at 3.
        QCOMPARE(box.index("d"), std::optional<size_t>(3));
        // Pending means waiting or sending. Here "b" alone makes s1 pending, since its "a" is sent
        // and its "d" has failed.
        QVERIFY(box.hasPending("s1"));
        QVERIFY(box.hasPending("s2"));
        QVERIFY(!box.hasPending("s3"));

        // Filters by session and by the listed flag, keeping queue order: "b" is left out as
        // hidden and "e" as another session's.
        const auto shown = box.shown("s1");
        QCOMPARE(shown.size(), size_t(2));
        QCOMPARE(shown[0].id, QStringLiteral("a"));
        QCOMPARE(shown[1].id, QStringLiteral("d"));

        // Covers every session and ignores the listed flag, so the hidden "b" comes before the
        // listed "e".
        const auto waiting = box.waiting();
        QCOMPARE(waiting.size(), size_t(2));
        QCOMPARE(waiting[0].id, QStringLiteral("b"));
        QCOMPARE(waiting[1].id, QStringLiteral("e"));

        QCOMPARE(box.sending()->id, QStringLiteral("c"));
        QVERIFY(!box.next()); // one is in flight
        // With "c" no longer in flight the queue may move on, and the first waiting prompt is "b",
        // whatever its session.
        box.prompts[2].state = State::sent();
        QCOMPARE(box.next()->id, QStringLiteral("b"));

        // Only failed and sent left: nothing pending and nothing to send.
        Outbox done;
        done.prompts = {prompt("a", "s1", State::sent(), true), prompt("d", "s1", State::failed("x"), true)};
        QVERIFY(!done.hasPending("s1"));
        QVERIFY(!done.next());
        QVERIFY(!done.sending());
    }

    // ---- open prompts -----------------------------------------------------------------------

    void openPromptsOrder()
    {
        OpenPrompts open;
        open.add(openPrompt("s1", "p-b", 20));
        open.add(openPrompt("s2", "p-a", 10));
        open.add(openPrompt("s1", "p-c", 20));
        open.add(openPrompt("s2", "p-0", 20));
        // Sorted by time, then by id: p-a has 10, and the three with 20 fall into the order p-0,
        // p-b, p-c. The session plays no part, nor does the order of adding.
        QCOMPARE(ids(open), (QStringList {"p-a", "p-0", "p-b", "p-c"}));

        // The same id again: one entry, the new one, in its sorted place.
        Prompt moved = openPrompt("s1", "p-a", 30, Prompt::Kind::plan);
        // The entry moves from s2 to s1 and from 10 to 30, which shows that the id alone
        // identifies a question, whatever session it names.
        open.add(moved);
        QCOMPARE(ids(open), (QStringList {"p-0", "p-b", "p-c", "p-a"}));
        QCOMPARE(open.all.back(), moved);

        // The answer tells whether something was removed, so closing the same id twice gives true
        // and then false.
        QVERIFY(open.close("p-b"));
        QVERIFY(!open.close("p-b"));
        QVERIFY(!open.close("never"));
        QCOMPARE(ids(open), (QStringList {"p-0", "p-c", "p-a"}));

        // Takes p-c and also p-a, which belongs to s1 since it was replaced above; p-0 of s2 is
        // left.
        open.removeAll("s1");
        QCOMPARE(ids(open), (QStringList {"p-0"}));
        open.removeAll("s9");
        QCOMPARE(ids(open), (QStringList {"p-0"}));
    }

    void openPromptsPerSession()
    {
        OpenPrompts open;
        open.add(openPrompt("s1", "late", 50, Prompt::Kind::question));
        open.add(openPrompt("s1", "early", 5, Prompt::Kind::plan));
        open.add(openPrompt("s2", "only", 7, Prompt::Kind::permission));

        // Gives the session's oldest question: "early" at 5 wins over "late" at 50, though it was
        // added second.
        QCOMPARE(open.prompt("s1")->promptId, QStringLiteral("early"));
        QCOMPARE(open.count("s1"), 2);
        QCOMPARE(open.count("s2"), 1);
        QCOMPARE(open.count("s3"), 0);
        QVERIFY(!open.prompt("s3"));

        // One entry a session, with the kind of its oldest question: s1 has a plan at 5 and a
        // question at 50, so it reads plan.
        const auto kinds = open.kindBySession();
        QCOMPARE(kinds.size(), 2);
        QCOMPARE(kinds.value("s1"), Prompt::Kind::plan);
        QCOMPARE(kinds.value("s2"), Prompt::Kind::permission);

        // One session keeps at most so many; its oldest go, the other sessions' stay.
        for (int i = 0; i < OpenPrompts::kMaxPerSession + 5; ++i)
            open.add(openPrompt("s1", QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), 100 + i));
        // Seven more than the limit were added for s1, the two from above and five beyond it in
        // the loop, so seven are gone. The limit is per session: "only" of s2, at 7, is older than
        // "late" and still stays.
        QCOMPARE(open.count("s1"), OpenPrompts::kMaxPerSession);
        QCOMPARE(open.count("s2"), 1);
        // "early", "late" and n000 to n004 went, the oldest first.
        QCOMPARE(open.prompt("s1")->promptId, QStringLiteral("n005"));
        // Checks the same order as the list keeps, time and then id, because dropping the oldest
        // relies on it.
        QVERIFY(std::is_sorted(open.all.begin(), open.all.end(), [](const Prompt &a, const Prompt &b) {
            return a.since != b.since ? a.since < b.since : a.promptId < b.promptId;
        }));
    }

    // ---- the sender: acknowledged mode ------------------------------------------------------

    void queuedWhileDisconnected()
    {
        ManualClock clock;
        LinkSide link;
        link.connected = false;
        // The sender keeps pointers into the link and the clock. Locals are destroyed in reverse
        // order, so declaring it last makes it go first; keep this order in the other tests.
        OutboxSender sender(link.hooks(), &clock);

        const auto id = sender.enqueue("s1", "hello");
        QVERIFY(id);
        QCOMPARE(*id, id->toLower());
        QVERIFY(!QUuid::fromString(*id).isNull());
        QVERIFY(link.written.empty());
        const OutgoingPrompt &p = sender.outbox().prompts.at(0);
        QCOMPARE(p.state.kind, Kind::waiting);
        // Listed at once, without waiting for the 1.5 s, because it could not be sent when it was
        // queued.
        QVERIFY(p.isShown);
        QCOMPARE(p.caption("Studio", false), QStringLiteral(u"Waiting for Studio \u00B7 sends when it reconnects"));

        // The welcome's flush.
        link.connected = true;
        sender.flush();
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sending);
        QCOMPARE(link.written.size(), size_t(1));
        // The id given back by enqueue is the one in the frame, and it is what a later
        // acknowledgement or refusal names.
        QCOMPARE(link.json(0), inputJson("s1", "hello", *id));
    }

    void onePromptInFlight()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);

        const auto first = *sender.enqueue("s1", "one");
        const auto second = *sender.enqueue("s1", "two");
        // The first prompt goes out inside enqueue itself, as the link is connected and nothing is
        // in flight; the second must wait for it.
        QCOMPARE(link.written.size(), size_t(1));
        QCOMPARE(link.json(0), inputJson("s1", "one", first));
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sending);
        QCOMPARE(sender.outbox().prompts.at(1).state.kind, Kind::waiting);
        // Both stay hidden, so a prompt that is confirmed quickly never flickers through the list.
        QVERIFY(!sender.outbox().prompts.at(0).isShown);
        QVERIFY(!sender.outbox().prompts.at(1).isShown);
        QCOMPARE(sender.outbox().prompts.at(1).caption("Studio", true), QStringLiteral("Queued"));

        // Flushing again while one is in flight sends nothing.
        sender.flush();
        QCOMPARE(link.written.size(), size_t(1));

        // Acknowledged within 1.5 s: never listed, gone at once, the next goes out.
        clock.advance(1000ms);
        // Acknowledging frees the place in flight and sends the next prompt in the same call, so
        // no flush is needed here. The first is removed, which makes "two" the prompt at 0.
        sender.acknowledge(first);
        QVERIFY(!sender.outbox().index(first));
        QCOMPARE(link.written.size(), size_t(2));
        QCOMPARE(link.json(1), inputJson("s1", "two", second));
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sending);

        sender.acknowledge(second);
        QVERIFY(sender.outbox().prompts.empty());
        // Long enough for the watchdogs of both sends to wake; with nothing left in the queue they
        // must write nothing.
        clock.advance(60s);
        QCOMPARE(link.written.size(), size_t(2));
    }

    void watchdogShowsThenResends()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);
        const auto id = *sender.enqueue("s1", "slow");
        const auto later = *sender.enqueue("s1", "after");

        // One millisecond short of the 1.5 s limit; the next step lands exactly on it.
        clock.advance(1499ms);
        QVERIFY(!sender.outbox().prompts.at(0).isShown);
        clock.advance(1ms);
        QVERIFY(sender.outbox().prompts.at(0).isShown);
        QCOMPARE(sender.outbox().shown("s1").size(), size_t(1));
        QCOMPARE(sender.outbox().prompts.at(0).caption("Studio", true), QStringLiteral(u"Sending\u2026"));

        clock.advance(13499ms); // 14.999 s after sending
        QCOMPARE(link.written.size(), size_t(1));
        clock.advance(1ms);
        QCOMPARE(link.written.size(), size_t(2));
        // The repeat carries the same id and text, so it can be recognised as the same prompt if
        // the first frame did arrive.
        QCOMPARE(link.json(1), inputJson("s1", "slow", id));
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sending);
        // A resend does not let the queue overtake: "after" keeps waiting while "slow" is
        // unanswered.
        QCOMPARE(sender.outbox().prompts.at(1).state.kind, Kind::waiting);

        // No limit while the service stays silent: another 15 s, another send with the same id.
        clock.advance(15s);
        QCOMPARE(link.written.size(), size_t(3));
        QCOMPARE(link.json(2), inputJson("s1", "slow", id));

        // A late acknowledgement marks the listed prompt "Sent"; the next one goes out.
        sender.acknowledge(id);
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sent);
        QCOMPARE(sender.outbox().prompts.at(0).caption("Studio", true), QStringLiteral("Sent"));
        QCOMPARE(link.written.size(), size_t(4));
        QCOMPARE(link.json(3), inputJson("s1", "after", later));

        // The 2 s run from the acknowledgement, not from the sending, and end exactly here: 1999
        // ms and then 1 ms.
        clock.advance(1999ms);
        QVERIFY(sender.outbox().index(id));
        clock.advance(1ms);
        QVERIFY(!sender.outbox().index(id));
        // The one left is "after", still waiting for its own acknowledgement.
        QCOMPARE(sender.outbox().prompts.size(), size_t(1));
    }

    void watchdogStandsDownAfterAcknowledgement()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);
        const auto a = *sender.enqueue("s1", "a");
        const auto b = *sender.enqueue("s1", "b");

        // a is confirmed in time; b goes out at 1 s and is then the prompt in flight when a's
        // watchdog wakes: a's watchdog must neither list b nor re-send it early.
        clock.advance(1000ms);
        sender.acknowledge(a);
        clock.advance(500ms);
        // This is 1.5 s from the start, but b has been in flight for just 0.5 s and is due to be
        // listed at 2.5 s.
        QVERIFY(!sender.outbox().prompts.at(0).isShown);
        clock.advance(14000ms); // 15.5 s: a's 15 s are over, b has been in flight 14.5 s
        QCOMPARE(link.written.size(), size_t(2));
        // Now at 16 s, which is b's start at 1 s plus its own 15 s, so this third frame is b's
        // resend.
        clock.advance(500ms);
        QCOMPARE(link.written.size(), size_t(3));
        QCOMPARE(link.json(2), inputJson("s1", "b", b));
    }

    void lossRequeuesPromptInFlight()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);
        const auto id = *sender.enqueue("s1", "x");
        // The prompt is in flight from the moment it is queued, so it can't be deleted.
        QVERIFY(!sender.deleteQueued(id));

        // The flag drops before the requeue, so the prompt can't go out again over the connection
        // that was just lost.
        link.connected = false;
        sender.requeueSending();
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::waiting);
        // It was hidden as a prompt in flight, but now the wait may be long, so it is listed at
        // once.
        QVERIFY(sender.outbox().prompts.at(0).isShown);
        QCOMPARE(sender.outbox().prompts.at(0).caption("Studio", false),
                 QStringLiteral(u"Waiting for Studio \u00B7 sends when it reconnects"));
        // The watchdog of the lost send finds nothing in flight.
        clock.advance(20s);
        QCOMPARE(link.written.size(), size_t(1));

        link.connected = true;
        sender.flush();
        QCOMPARE(link.written.size(), size_t(2));
        // Sent again under its first id, since the service may have received the frame before the
        // connection was lost.
        QCOMPARE(link.json(1), inputJson("s1", "x", id));
        QVERIFY(sender.deleteQueued(id) == false);
    }

    void refusalAndSendAgain()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);
        const auto a = *sender.enqueue("s1", "a");
        const auto b = *sender.enqueue("s1", "b");

        // A refusal frees the place in flight just as an acknowledgement does, so b goes out in
        // the same call while a stays in the list as failed.
        sender.refuse(a, "The agent is busy.");
        // A copy, so the checks below look at the state right after the refusal.
        const OutgoingPrompt failed = sender.outbox().prompts.at(0);
        QCOMPARE(failed.state, State::failed("The agent is busy."));
        QVERIFY(failed.isShown);
        QCOMPARE(failed.caption("Studio", true), QStringLiteral(u"Not sent \u00B7 The agent is busy."));
        QCOMPARE(link.written.size(), size_t(2));
        QCOMPARE(link.json(1), inputJson("s1", "b", b));

        // "Send again" while b is in flight: a waits its turn.
        sender.retryQueued(a);
        // Retrying keeps the prompt's place at the front of the list, but b, already in flight, is
        // not interrupted.
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::waiting);
        QCOMPARE(link.written.size(), size_t(2));
        sender.acknowledge(b);
        QCOMPARE(link.written.size(), size_t(3));
        QCOMPARE(link.json(2), inputJson("s1", "a", a));
    }

    void sessionEndedFailsOnlyWaiting()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);
        const auto a = *sender.enqueue("s1", "a");
        const auto b = *sender.enqueue("s1", "b");
        // a is in flight and b is waiting, so b alone fails: the service may still answer for a.
        sender.failAll("s1");
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sending);
        QCOMPARE(sender.outbox().prompts.at(1).state, State::failed("The session has ended."));
        QVERIFY(sender.outbox().prompts.at(1).isShown);
        // A failed prompt is removable; the one in flight is not.
        QVERIFY(sender.deleteQueued(b));
        QVERIFY(!sender.deleteQueued(a));
    }

    void droppedLaterOnlyWhenNotInFlight()
    {
        ManualClock clock;
        LinkSide link;
        OutboxSender sender(link.hooks(), &clock);
        const auto id = *sender.enqueue("s1", "x");
        clock.advance(2s); // listed by the watchdog
        sender.acknowledge(id);
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sent);

        // Refused after all and sent again before the 2 s are over: it stays.
        sender.refuse(id, "later");
        sender.retryQueued(id);
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sending);
        // The drop set by the acknowledgement wakes now, 2 s after it. It must look at the state
        // again and leave a prompt that is sending.
        clock.advance(2s);
        QVERIFY(sender.outbox().index(id));
    }

    // ---- the sender: without acknowledgement ------------------------------------------------

    void unacknowledgedSendsAllAtOnce()
    {
        ManualClock clock;
        LinkSide link;
        link.acknowledges = false;
        link.connected = false;
        OutboxSender sender(link.hooks(), &clock);
        sender.enqueue("s1", "one");
        sender.enqueue("s2", "two");
        sender.enqueue("s1", "three");
        QVERIFY(link.written.empty());

        link.connected = true;
        sender.flush();
        // One flush empties the whole queue in the order of queuing, with the sessions mixed, as
        // there is no acknowledgement to wait for.
        QCOMPARE(link.written.size(), size_t(3));
        QCOMPARE(link.json(0), inputJson("s1", "one", {}));
        QCOMPARE(link.json(1), inputJson("s2", "two", {}));
        QCOMPARE(link.json(2), inputJson("s1", "three", {}));
        // They were queued without a connection and so are listed, which is why they stay as sent
        // for 2 s instead of vanishing at once.
        for (const auto &p : sender.outbox().prompts)
            QCOMPARE(p.state.kind, Kind::sent);
        clock.advance(2s);
        QVERIFY(sender.outbox().prompts.empty());

        // Queued while connected: not listed, so it leaves the outbox at once.
        sender.enqueue("s1", "four");
        QCOMPARE(link.written.size(), size_t(4));
        QVERIFY(sender.outbox().prompts.empty());
        // A count of one also shows that the earlier drops have run and that no watchdog waits for
        // an acknowledgement in this mode.
        QCOMPARE(clock.pending(), 1); // its drop, which finds nothing
        clock.advance(2s);
        QCOMPARE(clock.pending(), 0);
    }

    // A prompt whose frame the connection did not take is not reported as sent.
    void unacknowledgedDroppedFrameStaysQueued()
    {
        ManualClock clock;
        LinkSide link;
        link.acknowledges = false;
        // The two flags differ on purpose: the sender can't rely on isConnected and must go by
        // what send returned.
        link.writes = false; // the link still reads connected, but its connection is gone
        OutboxSender sender(link.hooks(), &clock);
        const auto a = *sender.enqueue("s1", "one");
        const auto b = *sender.enqueue("s1", "two");
        QVERIFY(link.written.empty());
        QCOMPARE(sender.outbox().prompts.size(), size_t(2));
        for (const auto &p : sender.outbox().prompts) {
            QCOMPARE(p.state.kind, Kind::waiting);
            // Listed although the link reads connected, because the frame was not taken and the
            // person should see that it is still queued.
            QVERIFY(p.isShown);
            QVERIFY(p.caption("Studio", true) != QStringLiteral("Sent"));
        }
        // Well past the 2 s after which a sent prompt would be dropped: a prompt that never went
        // out must not be lost that way.
        clock.advance(10s);
        QCOMPARE(sender.outbox().prompts.size(), size_t(2));

        // The next welcome's flush writes them.
        link.writes = true;
        sender.flush();
        QCOMPARE(link.written.size(), size_t(2));
        QCOMPARE(link.json(0), inputJson("s1", "one", {}));
        QCOMPARE(link.json(1), inputJson("s1", "two", {}));
        QCOMPARE(sender.outbox().prompts.at(0).state.kind, Kind::sent);
        // The failed attempts changed neither the ids nor the order of the queue.
        QCOMPARE(sender.outbox().prompts.at(0).id, a);
        QCOMPARE(sender.outbox().prompts.at(1).id, b);
        clock.advance(2s);
        QVERIFY(sender.outbox().prompts.empty());
    }

    // ---- the sender: other rules ------------------------------------------------------------

    void demoQueuesNothing()
    {
        ManualClock clock;
        LinkSide link;
        link.demo = true;
        OutboxSender sender(link.hooks(), &clock);
        QSignalSpy spy(&sender, &OutboxSender::outboxChanged);
        // An empty result tells the caller that nothing was queued; the outbox stays as it was and
        // no change is signalled.
        QVERIFY(!sender.enqueue("s1", "x"));
        QVERIFY(sender.outbox().prompts.empty());
        QVERIFY(link.written.empty());
        QCOMPARE(spy.count(), 0);
    }

    void everyMutationNotifies()
    {
        ManualClock clock;
        LinkSide link;
        link.connected = false;
        OutboxSender sender(link.hooks(), &clock);
        QSignalSpy spy(&sender, &OutboxSender::outboxChanged);
        const auto id = *sender.enqueue("s1", "x");
        QCOMPARE(spy.count(), 1);

        // Operations that leave the contents as they were still notify.
        const Outbox before = sender.outbox();
        // Four calls that match nothing they could change: the prompt is already waiting, the id
        // and the session are unknown, and nothing is in flight. With the one from enqueue that
        // makes five signals.
        sender.retryQueued(id);
        sender.markSent("none");
        sender.failAll("s9");
        sender.requeueSending();
        // Compares the contents, so the signals counted next can't come from a real change.
        QCOMPARE(sender.outbox(), before);
        QCOMPARE(spy.count(), 5);
    }

    void nothingRunsOnceTheOwnerIsGone()
    {
        ManualClock clock;
        LinkSide link;
        auto owner = std::make_unique<QObject>();
        // Made as a child of the owner, so resetting the owner deletes it; the raw pointer must
        // not be used after that.
        auto *sender = new OutboxSender(link.hooks(), &clock, owner.get());
        const auto id = *sender->enqueue("s1", "x");
        sender->acknowledge(id);
        sender->enqueue("s1", "y");
        owner.reset();
        // Prompt y was in flight, so its watchdog would have sent a third frame at 15 s; the count
        // of two shows that it did not run.
        clock.advance(30s);
        QCOMPARE(link.written.size(), size_t(2));
        // Timers of a deleted sender must not linger in the clock either, which outlives it here.
        QCOMPARE(clock.pending(), 0);
    }
};

// The sender needs no window, and the manual clock replaces waiting, so a core application without
// a display is enough.
QTEST_GUILESS_MAIN(TestOutbox)
#include "test_outbox.moc"
