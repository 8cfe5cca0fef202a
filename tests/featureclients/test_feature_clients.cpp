// What each feature client does with a welcome, its frames and a lost connection.

#include "ClientWire.h"

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Link/LinkBudget.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"
#include "LinkClients/DemoData.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// Equal arguments give equal values, which the tests for repeated lists rely on.
VoiceProviderInfo provider(const char *id, const char *name)
{
    return VoiceProviderInfo {.id = QString::fromLatin1(id), .name = QString::fromLatin1(name), .uses = {QStringLiteral("talk")}, .key = {}};
}

// Author and text are up to the caller, while file, folder and time stay fixed. The id is left
// unset, so the plan does not pass for the answer to one of the client's own writes.
PlanFile planOf(const QString &session, PlanFile::Author by, const QString &text)
{
    PlanFile f;
    f.sessionId = session;
    f.file = QStringLiteral("plan.md");
    f.folder = QStringLiteral("/home/robin/.claude/plans");
    f.text = text;
    f.modified = QDateTime::fromSecsSinceEpoch(1791475200, Qt::UTC);
    f.by = by;
    return f;
}

// `id` is that of the request being answered, `highlight` that of the tile the picture belongs to.
HighlightImage imageOf(const QString &id, const QString &highlight, const QByteArray &data)
{
    return HighlightImage {.id = id, .highlight = highlight, .mime = QStringLiteral("image/jpeg"), .width = 4, .height = 4, .data = data};
}

} // namespace

// The tests play the link by hand: setOffered() is what a welcome brings, received() an incoming
// frame, refused() an error frame and connectionLost() the end of the connection. A ClientWire
// records what the client sends in return. It has to be attached before the first call that may
// send.
class TestFeatureClients : public QObject {
    Q_OBJECT

private slots:
    // ---- voice keys ------------------------------------------------------------------------

    void voiceAsksForProvidersOnEveryOfferingWelcome()
    {
        MacVoiceKeys voice;
        ClientWire wire;
        wire.attach(voice);
        QSignalSpy offered(&voice, &MacVoiceKeys::isOfferedChanged);
        voice.setOffered(true);
        // A second welcome, as after a reconnect, asks for the list again, but the property has
        // not changed and so signals once in total.
        voice.setOffered(true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("voice"), QStringLiteral("voice")}));
        QCOMPARE(offered.count(), 1);

        int changes = 0;
        voice.onChanged = [&] { ++changes; };
        QSignalSpy providers(&voice, &MacVoiceKeys::providersChanged);
        // No list yet is not the same as an empty list: providers() holds nothing until the
        // service has answered.
        QVERIFY(!voice.providers());
        voice.received(std::vector {provider("openai", "OpenAI")});
        // An equal list is not signalled again, while onChanged runs for each list received: one
        // signal, two calls.
        voice.received(std::vector {provider("openai", "OpenAI")});
        QCOMPARE(voice.providers()->size(), size_t(1));
        QCOMPARE(providers.count(), 1);
        QCOMPARE(changes, 2);

        voice.setOffered(false);
        // Withdrawing the offer forgets the list and sends nothing, hence still two frames below.
        QVERIFY(!voice.providers());
        QCOMPARE(wire.sent.size(), size_t(2));
    }

    void voiceLossForgetsTokensAndProvidersAndReportsTheChange()
    {
        MacVoiceKeys voice;
        ClientWire wire;
        wire.attach(voice);
        voice.setOffered(true);
        voice.received(std::vector {provider("openai", "OpenAI"), provider("gemini", "Google")});

        auto first = voice.token(QStringLiteral("openai"), QStringLiteral("talk"));
        // The client makes up the request id, so the test reads it from the frame just sent. An
        // answer ends the request that carries the same id.
        const QString id = wire.sent.back().as<ClientFrame::VoiceToken>()->id;
        // Valid for 600 seconds and not for single use, so the token may be handed out again.
        voice.received(VoiceToken {.id = id, .provider = QStringLiteral("openai"), .use = QStringLiteral("talk"),
            .token = QStringLiteral("ek_1"), .expiresAt = QDateTime::currentDateTimeUtc().addSecs(600), .once = false});
        QVERIFY(resultOf(first).ok());

        // A reusable token is answered again without asking.
        const size_t before = wire.sent.size();
        auto again = voice.token(QStringLiteral("openai"), QStringLiteral("talk"));
        QCOMPARE(resultOf(again).value()->token, QStringLiteral("ek_1"));
        // The frame count has not moved, so the second token came from the client's own store.
        QCOMPARE(wire.sent.size(), before);

        auto key = voice.setKey(QStringLiteral("sk-new"), QStringLiteral("gemini"));
        int changes = 0;
        // Installed just before the loss, so it counts nothing but what the loss itself reports.
        voice.onChanged = [&] { ++changes; };
        voice.connectionLost();
        // resultOf() aborts on an unfinished future, so this also proves that the waiting key
        // request was ended. "Studio" is the name given by the wire.
        QCOMPARE(resultOf(key).sentence(), QStringLiteral("Not connected to Studio."));
        QVERIFY(!voice.providers());
        QCOMPARE(changes, 1);

        // The kept token went with the connection.
        auto afterLoss = voice.token(QStringLiteral("openai"), QStringLiteral("talk"));
        // The token had almost all its 600 seconds left, so its age is not why the client asks
        // anew.
        QVERIFY(!afterLoss.isFinished());
        QCOMPARE(wire.sent.back().type(), QStringLiteral("voice.token"));
    }

    // The limit is strict: 31 seconds left is enough, exactly 30 is not.
    void voiceTokensAreReusedOnlyWithMoreThanHalfAMinuteLeft_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<bool>("reused");
        QTest::newRow("31 s") << 31 << true;
        QTest::newRow("30 s") << 30 << false;
        QTest::newRow("expired") << -5 << false;
    }
    void voiceTokensAreReusedOnlyWithMoreThanHalfAMinuteLeft()
    {
        QFETCH(int, left);
        QFETCH(bool, reused);
        MacVoiceKeys voice;
        ClientWire wire;
        wire.attach(voice);
        voice.setOffered(true);
        // One fixed moment goes into both calls, so the time the test itself takes cannot turn 31
        // seconds into 30.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto first = voice.token(QStringLiteral("openai"), QStringLiteral("talk"), QStringLiteral("gpt-realtime-2.1-mini"), now);
        const QString id = wire.sent.back().as<ClientFrame::VoiceToken>()->id;
        // `once` is left open here, and the 31-second row shows that such a token counts as
        // reusable.
        voice.received(VoiceToken {.id = id, .provider = QStringLiteral("openai"), .use = QStringLiteral("talk"),
            .token = QStringLiteral("ek_1"), .expiresAt = now.addSecs(left), .once = std::nullopt});
        QVERIFY(resultOf(first).ok());
        const size_t before = wire.sent.size();
        auto again = voice.token(QStringLiteral("openai"), QStringLiteral("talk"), QStringLiteral("gpt-realtime-2.1-mini"), now);
        QCOMPARE(again.isFinished(), reused);
        // A reused token sends no frame, an outdated one sends exactly one.
        QCOMPARE(wire.sent.size(), before + (reused ? 0 : 1));
        // Another model is another token.
        voice.token(QStringLiteral("openai"), QStringLiteral("talk"), std::nullopt, now);
        QCOMPARE(wire.sent.back().type(), QStringLiteral("voice.token"));
    }

    // A key request has no answer frame of its own: the next provider list ends it as a success,
    // an error with the ref "voice.key" as a failure.
    void voiceKeyIsAnsweredByTheNextProviderList()
    {
        MacVoiceKeys voice;
        ClientWire wire;
        wire.attach(voice);
        voice.setOffered(true);
        auto key = voice.setKey(QStringLiteral("sk-new"), QStringLiteral("openai"));
        QCOMPARE(wire.sent.back().type(), QStringLiteral("voice.key"));
        // Sending is not success: the request stays open until the service has reacted.
        QVERIFY(!key.isFinished());
        voice.received(std::vector {provider("openai", "OpenAI")});
        QVERIFY(resultOf(key).ok());

        // A newer key request replaces a waiting one.
        auto older = voice.setKey(QStringLiteral("sk-a"), QStringLiteral("openai"));
        // Without a key the frame still goes out, with its key field empty. It also ends the older
        // request, since one key request waits at a time.
        auto refusedKey = voice.setKey(std::nullopt, QStringLiteral("openai"));
        QCOMPARE(resultOf(older).sentence(), QStringLiteral("Replaced by a newer request."));
        QCOMPARE(wire.sent.back().as<ClientFrame::VoiceKey>()->key, std::optional<QString>());
        // A refused provider list is taken and leaves the key request waiting.
        QVERIFY(voice.refused(QStringLiteral("voice"), std::nullopt, QStringLiteral("No.")));
        QVERIFY(!refusedKey.isFinished());
        // Built from JSON through the frame decoder, so ref, id and message reach the client as
        // they would from the service.
        const auto e = errorFrame("{'type':'error','code':'provider_failed','message':'That key was not accepted.','ref':'voice.key'}");
        QVERIFY(voice.refused(e.ref, e.id, e.message));
        QCOMPARE(resultOf(refusedKey).sentence(), QStringLiteral("That key was not accepted."));
    }

    // ---- canvas ----------------------------------------------------------------------------

    void boardDisplayNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        // "R1A", the separator after it and the extension all go, which leaves "Home".
        QTest::newRow("revision form") << QString::fromUtf8("R1A \u00B7 Home.html") << "Home";
        // Several digits and lower-case letters also form a revision, a hyphen also separates, and
        // .htm counts like .html.
        QTest::newRow("two letters") << QString::fromUtf8("R12bc - Pricing page.htm") << "Pricing page";
        QTest::newRow("no prefix") << "Roadmap.html" << "Roadmap";
        // Other extensions are part of the name and stay.
        QTest::newRow("not html") << "notes.txt" << "notes.txt";
        // Leading separators are removed only behind a revision, so these underscores survive.
        QTest::newRow("separators kept without revision") << "__hero.html" << "__hero";
    }
    void boardDisplayNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(boardDisplayName(file), name);
    }

    // Following and being offered are independent: the client remembers what is followed while it
    // cannot ask, and each welcome subscribes again.
    void canvasWelcomeFollowsTheWatchedCanvasesAgain()
    {
        MacCanvas canvas;
        ClientWire wire;
        wire.attach(canvas);
        wire.connected = false;
        // With nothing but a folder, the ref means the folder's own canvas; the next one also
        // names a group and a canvas.
        canvas.follow(CanvasRef {QStringLiteral("/p/site"), {}, {}});
        canvas.follow(CanvasRef {QStringLiteral("/p/site"), QStringLiteral("g-1"), QStringLiteral("canvas-1")});
        QVERIFY(wire.sent.empty());
        wire.connected = true;

        // The first flag offers canvases at all, the second offers several per folder.
        canvas.setOffered(true, false);
        QVERIFY(canvas.isOffered());
        QVERIFY(!canvas.offersSeveral());
        // Without several canvases only the folder's own canvas is followed.
        QCOMPARE(wire.types(), QStringList {QStringLiteral("canvas.subscribe")});

        wire.sent.clear();
        canvas.setOffered(true, true);
        // Both followed canvases are subscribed, including the one that an earlier welcome had
        // subscribed already.
        QCOMPARE(wire.types(), QStringList({QStringLiteral("canvas.subscribe"), QStringLiteral("canvas.subscribe")}));

        CanvasList listed;
        listed.cwd = QStringLiteral("/p/site");
        listed.folder = QStringLiteral("/p/site/.quorvel/canvas");
        QSignalSpy lists(&canvas, &MacCanvas::listsChanged);
        canvas.received(listed);
        // An equal list changes nothing, so one signal stands for the two frames.
        canvas.received(listed);
        QCOMPARE(lists.count(), 1);
        CanvasList stranger = listed;
        // Nobody follows this folder, so its list is dropped and the count stays at one.
        stranger.cwd = QStringLiteral("/p/other");
        canvas.received(stranger);
        QCOMPARE(canvas.lists().size(), size_t(1));

        canvas.setOffered(false, false);
        // The lists go together with the offer.
        QVERIFY(canvas.lists().empty());
    }

    void canvasRefusalsByRef_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("taken");
        QTest::newRow("canvas") << "canvas" << true;
        QTest::newRow("canvas.subscribe") << "canvas.subscribe" << true;
        QTest::newRow("canvases") << "canvases" << true;
        QTest::newRow("canvas.board") << "canvas.board" << true;
        QTest::newRow("canvas.unsubscribe") << "canvas.unsubscribe" << true;
        // Shares its beginning with "canvas.board", so the ref has to match as a whole; a test for
        // the prefix would take it wrongly.
        QTest::newRow("canvas.boards is not ours") << "canvas.boards" << false;
        QTest::newRow("publish.canvas") << "publish.canvas" << false;
    }
    void canvasRefusalsByRef()
    {
        QFETCH(QString, ref);
        QFETCH(bool, taken);
        MacCanvas canvas;
        // The client was neither attached nor offered and never sent "c_9". The result therefore
        // depends on the ref alone, not on whether such a request is waiting.
        QCOMPARE(canvas.refused(ref, QStringLiteral("c_9"), QStringLiteral("No.")), taken);
    }

    // Two requests of different types are open together, and each is ended through its own id: one
    // by a refusal, the other by an answer.
    void canvasListAndCanvasesRequestsEndByTheirIds()
    {
        MacCanvas canvas;
        ClientWire wire;
        wire.attach(canvas);
        canvas.setOffered(true, true);
        auto list = canvas.list(CanvasRef {QStringLiteral("/p/site"), {}, {}});
        const QString listId = wire.sent.back().as<ClientFrame::Canvas>()->id;
        auto several = canvas.canvases(QStringLiteral("/p/site"), QStringLiteral("g-1"));
        const QString severalId = wire.sent.back().as<ClientFrame::Canvases>()->id;

        const auto e = errorFrame("{'type':'error','code':'internal','message':'No canvas here.','ref':'canvas','id':'c_1'}");
        // Ids count up from 1 in each client. The error text above has "c_1" written into it, so
        // this check explains a failure should the numbering change.
        QCOMPARE(listId, QStringLiteral("c_1"));
        QVERIFY(canvas.refused(e.ref, e.id, e.message));
        QCOMPARE(resultOf(list).sentence(), QStringLiteral("No canvas here."));

        CanvasesList answer;
        // The id read from the sent frame is what connects this answer with the second request.
        answer.id = severalId;
        answer.cwd = QStringLiteral("/p/site");
        answer.group = QStringLiteral("g-1");
        canvas.received(answer);
        QVERIFY(resultOf(several).ok());
    }

    // ---- publishing ------------------------------------------------------------------------

    void publishingRefreshesOnEveryOfferingWelcome()
    {
        MacPublishing publishing;
        ClientWire wire;
        wire.attach(publishing);
        publishing.setOffered(true);
        publishing.setOffered(true);
        // One list request per welcome, although the offer itself did not change the second time.
        QCOMPARE(wire.sent.size(), size_t(2));
        QCOMPARE(wire.sent[0].as<ClientFrame::PublishList>()->id, QStringLiteral("pub_1"));
        QCOMPARE(wire.sent[1].as<ClientFrame::PublishList>()->id, QStringLiteral("pub_2"));
        // The refreshes have ids but no caller who waits for them, so they do not count as
        // pending.
        QCOMPARE(publishing.pendingCount(), size_t(0));

        QSignalSpy links(&publishing, &MacPublishing::linksChanged);
        const auto sample = DemoCanvas::publishedLinks(QDateTime::currentDateTimeUtc());
        publishing.received(PublishedList {.id = QStringLiteral("pub_2"), .links = sample});
        // A list without an id is taken just like an answer to a request. As it equals the one
        // before, the signal count stays at one.
        publishing.received(PublishedList {.id = std::nullopt, .links = sample});
        QCOMPARE(links.count(), 1);
        // A folder is found with one slash added at its end, but not with two.
        QVERIFY(publishing.link(sample[0].folder + QLatin1Char('/')));
        QVERIFY(!publishing.link(sample[0].folder + QStringLiteral("//")));

        publishing.setOffered(false);
        QVERIFY(!publishing.links());
        // Withdrawing the offer sends nothing.
        QCOMPARE(wire.sent.size(), size_t(2));
    }

    // ---- comments --------------------------------------------------------------------------

    void commentsWelcomeAsksForTheOwnerAndListsFollowedLinks()
    {
        MacComments comments;
        ClientWire wire;
        wire.attach(comments);
        comments.follow(QStringLiteral("tokA"));
        // Following a link before the offer is remembered but not sent.
        QVERIFY(wire.sent.empty());
        comments.setOffered(true);
        // The owner's name is asked for first, then the threads of the followed link.
        QCOMPARE(wire.types(), QStringList({QStringLiteral("owner.name"), QStringLiteral("comments.list")}));
        // The same frame type asks and sets: without a name it is a question.
        QVERIFY(!wire.sent[0].as<ClientFrame::OwnerName>()->name);

        comments.received(QStringLiteral("Robin Vale"), std::nullopt);
        // One frame may bring threads and an error together, and both are kept, so an error does
        // not empty the list.
        CommentsList listed {.id = std::nullopt, .token = QStringLiteral("tokA"), .threads = {CommentThread {}}, .error = QStringLiteral("Link expired.")};
        comments.received(listed);
        QCOMPARE(comments.threads().at(QStringLiteral("tokA")).size(), size_t(1));
        QCOMPARE(comments.errors().at(QStringLiteral("tokA")), QStringLiteral("Link expired."));

        // What the service supplied, threads and owner name, is cleared. The error and the
        // followed link stay, so the next welcome can list the link again.
        comments.setOffered(false);
        QVERIFY(comments.threads().empty());
        QVERIFY(!comments.ownerName());
        QCOMPARE(comments.errors().size(), size_t(1));
        QVERIFY(comments.followed().contains(QStringLiteral("tokA")));
    }

    // A refusal of "owner.name" ends the waiting request that has the same id and hands it the
    // service's sentence.
    void commentsOwnerRefusalEndsTheOwnerRequest()
    {
        MacComments comments;
        ClientWire wire;
        wire.attach(comments);
        // The error below names "cm_1", so setOwnerName() has to be the first request to receive
        // an id. That is why the offer is made while the wire reports no connection.
        wire.connected = false;
        comments.setOffered(true);
        wire.connected = true;
        auto name = comments.setOwnerName(QStringLiteral("  Robin "));
        // The name goes out as typed, spaces included.
        QCOMPARE(wire.sent.back().as<ClientFrame::OwnerName>()->name, std::optional<QString>(QStringLiteral("  Robin ")));
        const auto e = errorFrame("{'type':'error','code':'internal','message':'Names are at most 40 letters.','ref':'owner.name','id':'cm_1'}");
        QVERIFY(comments.refused(e.ref, e.id, e.message));
        QCOMPARE(resultOf(name).sentence(), QStringLiteral("Names are at most 40 letters."));
    }

    // ---- plans -----------------------------------------------------------------------------

    void plansSubscribeFollowedSessionsOnEveryOfferingWelcome()
    {
        MacPlans plans;
        ClientWire wire;
        wire.attach(plans);
        plans.follow(QStringLiteral("qv-a"));
        QVERIFY(wire.sent.empty()); // not offered yet
        // A second follow of the same session is counted, not sent: each welcome still subscribes
        // once.
        plans.follow(QStringLiteral("qv-a"));
        plans.setOffered(true);
        plans.setOffered(true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("plan.subscribe"), QStringLiteral("plan.subscribe")}));
        plans.unfollow(QStringLiteral("qv-a"));
        // One follower is left, so the first unfollow sends nothing. The second removes the last
        // one and unsubscribes.
        QCOMPARE(wire.sent.size(), size_t(2));
        plans.unfollow(QStringLiteral("qv-a"));
        QCOMPARE(wire.sent.back().type(), QStringLiteral("plan.unsubscribe"));
    }

    void plansKeepOnlyRefusalsOfTheirOwnWrites()
    {
        MacPlans plans;
        ClientWire wire;
        wire.attach(plans);
        plans.setOffered(true);
        // A write needs a plan already held for the session; without one it is dropped and, as
        // "plan_1" further down shows, uses no id.
        plans.write(QStringLiteral("ignored"), QStringLiteral("qv-a"));
        QVERIFY(wire.sent.empty()); // no plan known for the session

        // A plan of a session nobody here follows is not kept.
        plans.received(planOf(QStringLiteral("qv-a"), PlanFile::Author::agent, QStringLiteral("# Plan")));
        QVERIFY(plans.files().empty());
        plans.follow(QStringLiteral("qv-a"));
        // The same plan as before, kept this time because the session is now followed.
        plans.received(planOf(QStringLiteral("qv-a"), PlanFile::Author::agent, QStringLiteral("# Plan")));
        plans.write(QStringLiteral("# Plan, edited"), QStringLiteral("qv-a"));
        QCOMPARE(wire.sent.back().as<ClientFrame::PlanWrite>()->id, std::optional<QString>(QStringLiteral("plan_1")));
        // The local copy changes at once, with the person as its author, before the service has
        // confirmed anything.
        QCOMPARE(plans.files().at(QStringLiteral("qv-a")).by, PlanFile::Author::user);

        // The ref is ours, so the refusal is taken, but no write has this id and there is no
        // session to file it under.
        QVERIFY(plans.refused(QStringLiteral("plan.write"), QStringLiteral("plan_7"), QStringLiteral("Unknown write.")));
        QVERIFY(plans.refusals().empty());
        QVERIFY(plans.refused(QStringLiteral("plan.subscribe"), std::nullopt, QStringLiteral("No.")));
        // Again the ref must match as a whole: a common beginning with "plan" is not enough, and a
        // refusal without a ref is left to others.
        QVERIFY(!plans.refused(QStringLiteral("planning"), std::nullopt, QStringLiteral("No.")));
        QVERIFY(!plans.refused(std::nullopt, std::nullopt, QStringLiteral("No.")));
        // The id leads back to the write and through it to the session, under which the message is
        // filed.
        QVERIFY(plans.refused(QStringLiteral("plan.write"), QStringLiteral("plan_1"), QStringLiteral("The plan file is locked.")));
        QCOMPARE(plans.refusals().at(QStringLiteral("qv-a")), QStringLiteral("The plan file is locked."));

        // The person's own write coming back (its id still waiting) keeps what they typed since;
        // an edit by the person elsewhere (no id of ours) is taken in.
        plans.write(QStringLiteral("typed since"), QStringLiteral("qv-a"));
        QVERIFY(plans.refusals().empty());
        PlanFile echo = planOf(QStringLiteral("qv-a"), PlanFile::Author::user, QStringLiteral("# Plan, edited"));
        echo.id = QStringLiteral("plan_2");
        plans.received(echo);
        // Taking in the echo would have put "# Plan, edited" over the newer words.
        QCOMPARE(plans.files().at(QStringLiteral("qv-a")).text, QStringLiteral("typed since"));
        plans.received(planOf(QStringLiteral("qv-a"), PlanFile::Author::user, QStringLiteral("# Plan, from elsewhere")));
        QCOMPARE(plans.files().at(QStringLiteral("qv-a")).text, QStringLiteral("# Plan, from elsewhere"));

        plans.forget(QStringLiteral("qv-a"));
        // forget() drops the plan held for the session.
        QVERIFY(plans.files().empty());
    }

    // ---- changes ---------------------------------------------------------------------------

    void changesRefusalGoesToTheSessionLastAskedAbout()
    {
        MacChanges changes;
        ClientWire wire;
        wire.attach(changes);
        // The second argument is the session that a later refusal of this request is filed under.
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-a"), .commit = {}}, QStringLiteral("qv-a"));
        QVERIFY(wire.sent.empty()); // not offered
        // A request that was not sent is not remembered either, so the refusal below is taken
        // without landing on any session.
        QVERIFY(!changes.lastAsked());

        QVERIFY(changes.refused(QStringLiteral("changes"), std::nullopt, QStringLiteral("Not a git folder.")));
        QVERIFY(changes.refusals().empty());

        changes.setOffered(true);
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-a"), .commit = {}}, QStringLiteral("qv-a"));
        changes.request(ClientFrame::GitPush {.sessionId = QStringLiteral("qv-b")}, QStringLiteral("qv-b"));
        // Frames go out in the order of the calls.
        QCOMPARE(wire.types(), QStringList({QStringLiteral("changes"), QStringLiteral("git.push")}));
        // A refusal of a type nobody asked for is taken and filed nowhere.
        QVERIFY(changes.refused(QStringLiteral("changes.diff"), std::nullopt, QStringLiteral("Not a git folder.")));
        QVERIFY(changes.refusals().empty());
        // The latest push was for qv-b, so that session gets the message.
        QVERIFY(changes.refused(QStringLiteral("git.push"), std::nullopt, QStringLiteral("Nothing to push.")));
        QCOMPARE(changes.refusals().at(QStringLiteral("qv-b")), QStringLiteral("Nothing to push."));
        // This ref is no request type of the client, so the refusal is left to others.
        QVERIFY(!changes.refused(QStringLiteral("changes.list"), std::nullopt, QStringLiteral("No.")));

        ChangesList commitList;
        commitList.sessionId = QStringLiteral("qv-b");
        commitList.commit = QStringLiteral("a1b2c3d");
        commitList.files = {ChangedFile {.path = QStringLiteral("a.ts"), .status = ChangeStatus::modified, .from = {}, .added = 1, .removed = 0}};
        // Lists and diffs nobody here asked for are not kept.
        changes.received(commitList);
        QVERIFY(changes.commitFiles().empty());
        FileDiff unasked;
        unasked.sessionId = QStringLiteral("qv-b");
        unasked.path = QStringLiteral("a.ts");
        changes.received(unasked);
        QVERIFY(changes.diffs().empty());
        // An answer that is dropped does not clear the refusal either.
        QCOMPARE(changes.refusals().at(QStringLiteral("qv-b")), QStringLiteral("Nothing to push."));
        // Asks for exactly this session and commit, after which the same list is accepted.
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-b"), .commit = QStringLiteral("a1b2c3d")}, QStringLiteral("qv-b"));
        changes.received(commitList);
        QVERIFY(changes.refusals().empty());
        // A commit's files are kept apart from the session's own list, by session and then by
        // commit.
        QVERIFY(changes.lists().empty());
        QCOMPARE(changes.commitFiles().at(QStringLiteral("qv-b")).at(QStringLiteral("a1b2c3d")).size(), size_t(1));

        // Forgets what is held for this one session.
        changes.reset(QStringLiteral("qv-b"));
        QVERIFY(changes.commitFiles().empty());
    }

    // Past the link's budget the client gives back the lists, commits and diffs of every
    // session but the one its tab asked about last, and forgets it asked for them.
    void changesGiveBackWhatTheTabDoesNotShow()
    {
        MacChanges changes;
        ClientWire wire;
        wire.attach(changes);
        auto budget = std::make_shared<LinkBudget>();
        // The client and the test hold the same budget, so settling it below makes the client give
        // data back.
        changes.useBudget(budget);
        changes.setOffered(true);
        const QString a = QStringLiteral("qv-a");
        const QString b = QStringLiteral("qv-b");
        const QString commit = QStringLiteral("a1b2c3d");
        const std::vector<ChangedFile> files {ChangedFile {.path = QStringLiteral("a.ts"), .status = ChangeStatus::modified, .from = {}, .added = 1, .removed = 0}};
        changes.request(ClientFrame::Changes {.sessionId = a, .commit = {}}, a);
        changes.request(ClientFrame::Changes {.sessionId = a, .commit = commit}, a);
        changes.request(ClientFrame::ChangesDiff {.sessionId = a, .path = QStringLiteral("a.ts"), .commit = {}}, a);
        // Being the last request, this makes qv-b the session that the tab shows. All the others
        // belong to qv-a.
        changes.request(ClientFrame::Changes {.sessionId = b, .commit = {}}, b);
        ChangesList listA;
        listA.sessionId = a;
        listA.files = files;
        ChangesList commitA = listA;
        commitA.commit = commit;
        ChangesList listB = listA;
        listB.sessionId = b;
        FileDiff diffA;
        diffA.sessionId = a;
        diffA.path = QStringLiteral("a.ts");
        changes.received(listA);
        changes.received(commitA);
        changes.received(diffA);
        changes.received(listB);
        QCOMPARE(changes.lists().size(), size_t(2));
        QCOMPARE(changes.diffs().size(), size_t(1));

        // A limit of 1 is less than any list takes, so settle() has to release all it may. What
        // remains is protected by being on show, not by fitting the budget.
        budget->setLimit(1);
        budget->settle();
        QCOMPARE(changes.lists().size(), size_t(1));
        QCOMPARE(changes.lists().begin()->first, b);
        // Either form is fine: no entry for the session, or an entry without commits.
        QVERIFY(changes.commitFiles().empty() || changes.commitFiles().at(a).empty());
        QVERIFY(changes.diffs().empty());
        // The accounting must agree with the contents: exactly one list is left, that of qv-b.
        QCOMPARE(changes.heldBytes(), heldNodeBytes(b, listB));
        // Three things went, all of qv-a: its list, its commit and its diff.
        QCOMPARE(budget->dropped(), qint64(3));
        // What was given back is asked for again before an answer is kept.
        changes.received(listA);
        changes.received(diffA);
        QCOMPARE(changes.lists().size(), size_t(1));
        QVERIFY(changes.diffs().empty());
    }

    // A refusal answers the latest request of its own type: a push refused for one session
    // does not show on another whose list was asked for since.
    void changesRefusalFollowsItsOwnRequestType_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("filedUnder");
        QTest::newRow("push") << QStringLiteral("git.push") << QStringLiteral("qv-a");
        QTest::newRow("list") << QStringLiteral("changes") << QStringLiteral("qv-b");
        QTest::newRow("diff") << QStringLiteral("changes.diff") << QStringLiteral("qv-c");
    }
    // Three request types go to three different sessions, and then one of them is refused.
    void changesRefusalFollowsItsOwnRequestType()
    {
        QFETCH(QString, ref);
        QFETCH(QString, filedUnder);
        MacChanges changes;
        ClientWire wire;
        wire.attach(changes);
        changes.setOffered(true);
        changes.request(ClientFrame::GitPush {.sessionId = QStringLiteral("qv-a")}, QStringLiteral("qv-a"));
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-b"), .commit = {}}, QStringLiteral("qv-b"));
        changes.request(ClientFrame::ChangesDiff {.sessionId = QStringLiteral("qv-c"), .path = QStringLiteral("a.ts"), .commit = {}},
                        QStringLiteral("qv-c"));
        // The last request overall was for qv-c. Filing by this value would put all three refusals
        // there, so the push and list rows show that the type decides.
        QCOMPARE(changes.lastAsked(), std::optional<QString>(QStringLiteral("qv-c")));
        QVERIFY(changes.refused(ref, std::nullopt, QStringLiteral("Refused.")));
        // One entry in total, so the refusal did not also land on a session that asked for
        // something else.
        QCOMPARE(changes.refusals().size(), size_t(1));
        QCOMPARE(changes.refusals().begin()->first, filedUnder);
    }

    // ---- command-center thread -------------------------------------------------------------

    void threadIsAskedForOnEveryOfferingWelcomeAndClearedWithoutIt()
    {
        MacCommandCenterThread thread;
        ClientWire wire;
        wire.attach(thread);
        // A service without the typed thread takes no words.
        QCOMPARE(thread.say(QStringLiteral("Hello"), QStringLiteral("s-0")), std::nullopt);
        QVERIFY(thread.says().empty());
        QVERIFY(wire.sent.empty());
        thread.setOffered(true);
        thread.setOffered(true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("talk.thread"), QStringLiteral("talk.thread")}));

        // Unlike an owner name, the words lose the spaces around them before they are sent.
        thread.say(QStringLiteral("  Ship it  "), QStringLiteral("s-1"));
        QCOMPARE(wire.sent.back().as<ClientFrame::CommandCenterSay>()->text, QStringLiteral("Ship it"));
        // A full thread without the entry "s-1", which tells the client that its words were not
        // recorded.
        CommandCenterThread full;
        full.date = QStringLiteral("2026-12-16");
        full.busy = true;
        full.agent = AgentKind::codex();
        thread.received(full);
        // Words the service did not record go out again.
        QCOMPARE(wire.sent.back().as<ClientFrame::CommandCenterSay>()->id, QStringLiteral("s-1"));
        QVERIFY(thread.isBusy());

        CommandCenterEntry mine;
        // The entry has the id of the waiting words. It replaces them: nothing is left waiting and
        // the thread has one entry, not two.
        mine.id = QStringLiteral("s-1");
        mine.kind = QStringLiteral("you");
        mine.text = QStringLiteral("Ship it");
        thread.received(mine);
        QVERIFY(thread.says().empty());
        QCOMPARE(thread.entries().size(), size_t(1));

        // Entries, date, busy state and agent all came from the service and go with the offer.
        thread.setOffered(false);
        QVERIFY(thread.entries().empty());
        QVERIFY(!thread.date());
        QVERIFY(!thread.isBusy());
        QVERIFY(!thread.agent());
    }

    void threadRefusals_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("taken");
        QTest::newRow("talk.say") << "talk.say" << true;
        QTest::newRow("talk.agent") << "talk.agent" << true;
        QTest::newRow("talk.thread") << "talk.thread" << true;
        // The bare word belongs to something else, although the client's own refs begin with it.
        QTest::newRow("talk") << "talk" << false;
        QTest::newRow("highlight.image") << "highlight.image" << false;
        QTest::newRow("no ref") << "" << false;
    }
    void threadRefusals()
    {
        QFETCH(QString, ref);
        QFETCH(bool, taken);
        MacCommandCenterThread thread;
        ClientWire wire;
        wire.attach(thread);
        thread.setOffered(true);
        thread.say(QStringLiteral("Hello"), QStringLiteral("s-1"));
        // A table cell cannot leave the ref out, so an empty one stands for a frame without a ref.
        const std::optional<QString> r = ref.isEmpty() ? std::nullopt : std::optional<QString>(ref);
        QCOMPARE(thread.refused(r, QStringLiteral("s-1"), QStringLiteral("The agent is busy.")), taken);
        // The message becomes visible only when the refusal was this client's to take.
        QCOMPARE(thread.problem(), taken ? std::optional<QString>(QStringLiteral("The agent is busy.")) : std::nullopt);
        // A refusal of "talk.say" withdraws the words it names. Other refusals leave them waiting,
        // even with the same id.
        QCOMPARE(thread.says().empty(), ref == QLatin1StringView("talk.say"));
    }

    // ---- highlights ------------------------------------------------------------------------

    void highlightPicturesComeFromTheServiceAndStayOnDisk()
    {
        QTemporaryDir dir;
        MacHighlights highlights {HighlightCache(dir.filePath(QStringLiteral("Highlights")))};
        ClientWire wire;
        wire.attach(highlights);
        // Only bytes that read as a picture are kept on disk.
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "JPG"));

        // Without the offer the future is finished at once and empty, so a caller is not left
        // waiting.
        QVERIFY(!resultOf(highlights.fetch(QStringLiteral("h-1"))).has_value()); // not offered: nothing asked
        QVERIFY(wire.sent.empty());
        highlights.setOffered(true);

        auto first = highlights.fetch(QStringLiteral("h-1"));
        auto shared = highlights.fetch(QStringLiteral("h-1"));
        // The second fetch joined the request already under way, and the one answer ends both
        // futures.
        QCOMPARE(wire.sent.size(), size_t(1));
        // Two kinds of id look alike here: "h_1" with an underscore numbers the request, "h-1"
        // with a hyphen names the highlight.
        QCOMPARE(wire.sent[0].as<ClientFrame::HighlightImage>()->id, QStringLiteral("h_1"));
        highlights.received(imageOf(QStringLiteral("h_1"), QStringLiteral("h-1"), jpeg));
        QCOMPARE(resultOf(first), std::optional<QByteArray>(jpeg));
        QCOMPARE(resultOf(shared), std::optional<QByteArray>(jpeg));
        QVERIFY(QFile::exists(highlights.cache().path(QStringLiteral("h-1"))));

        // Another client over the same folder reads it from disk without asking.
        MacHighlights other {HighlightCache(dir.filePath(QStringLiteral("Highlights")))};
        QCOMPARE(resultOf(other.fetch(QStringLiteral("h-1"))), std::optional<QByteArray>(jpeg));

        // Removing clears the picture from memory and from disk and tells the service, as the
        // three checks show.
        highlights.remove(QStringLiteral("h-1"), QStringLiteral("demo-f5"));
        QVERIFY(!highlights.picture(QStringLiteral("h-1")));
        QVERIFY(!QFile::exists(highlights.cache().path(QStringLiteral("h-1"))));
        QCOMPARE(wire.sent.back().type(), QStringLiteral("highlight.remove"));
    }

    // A refusal, a lost connection and silence all end a fetch the same way: finished, without a
    // picture. None of them leaves the caller waiting.
    void highlightFailuresGiveNoPicture()
    {
        QTemporaryDir dir;
        MacHighlights highlights {HighlightCache(dir.path())};
        ClientWire wire;
        wire.attach(highlights);
        highlights.setOffered(true);
        // Kept short for the last fetch below, which nobody answers. It is set before the first
        // fetch, so it holds for all of them.
        highlights.setAnswerTimeout(20ms);

        auto refusedOne = highlights.fetch(QStringLiteral("h-1"));
        QVERIFY(highlights.refused(QStringLiteral("highlight.image"), QStringLiteral("h_1"), QStringLiteral("Gone.")));
        QCOMPARE(resultOf(refusedOne), std::optional<QByteArray>());
        // Without an id there is no fetch to end, but the ref is still this client's and the
        // refusal is taken.
        QVERIFY(highlights.refused(QStringLiteral("highlight.remove"), std::nullopt, QStringLiteral("Gone.")));
        QVERIFY(!highlights.refused(QStringLiteral("highlights"), std::nullopt, QStringLiteral("Gone.")));

        auto lost = highlights.fetch(QStringLiteral("h-2"));
        highlights.connectionLost();
        QCOMPARE(resultOf(lost), std::optional<QByteArray>());
        // Nothing is remembered of a failed load: the next fetch asks again.
        auto again = highlights.fetch(QStringLiteral("h-2"));
        // The third request in all: "h_1" was refused and "h_2" was lost.
        QCOMPARE(wire.sent.back().as<ClientFrame::HighlightImage>()->id, QStringLiteral("h_3"));
        // No answer comes, so the 20 ms limit has to end the fetch; QTRY_VERIFY runs the event
        // loop until it does.
        QTRY_VERIFY(again.isFinished());
        QCOMPARE(again.result(), std::optional<QByteArray>());
    }

    void highlightBoardsComeThroughTheBoardLoader()
    {
        std::unique_ptr<MacHighlights> highlights(new MacHighlights(HighlightCache(QString())));
        int asked = 0;
        // Stands in for the board loader: it counts its calls and returns a path made from the
        // folder and the file, so the result shows which board was asked for.
        highlights->board = [&](const CanvasRef &ref, const QString &file) {
            ++asked;
            QPromise<std::optional<QString>> p;
            // The future is completed before it is returned, because resultOf() does not wait and
            // aborts on an unfinished one.
            p.start();
            p.addResult(std::optional<QString>(ref.cwd + QLatin1Char('/') + file));
            p.finish();
            return p.future();
        };
        HighlightTile tile;
        tile.id = QStringLiteral("h-demo-b1");
        tile.kind = QStringLiteral("board");
        tile.cwd = QStringLiteral("/p/site");
        tile.file = QStringLiteral("R1A.html");
        QCOMPARE(resultOf(highlights->boardFor(tile)), std::optional<QString>(QStringLiteral("/p/site/R1A.html")));
        QCOMPARE(resultOf(highlights->boardFor(tile)), std::optional<QString>(QStringLiteral("/p/site/R1A.html")));
        // The second call was answered from what the first had loaded.
        QCOMPARE(asked, 1);
        // The id is unchanged and its board has been loaded already, yet a tile of another kind
        // gets none: the kind is considered before anything kept.
        tile.kind = QStringLiteral("screen");
        QCOMPARE(resultOf(highlights->boardFor(tile)), std::optional<QString>());
    }
};

// These tests need an event loop but no GUI; QImage also works without a GUI application.
QTEST_GUILESS_MAIN(TestFeatureClients)
#include "test_feature_clients.moc"
