// A demo link: served by the sample computer, which answers every frame the link and its
// feature clients send with the frames a service would send, from the sample data.

#include "LinkClients/DemoData.h"
#include "LinkClients/DemoResponder.h"
#include "LinkClients/DemoLink.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

// Only the id varies between callers. The default "demo" is what later checks read back as the
// daemon id and the thread's macId(), while "studio" is passed to stand for a different computer.
PairedDaemon demoRecord(const QString &id = QStringLiteral("demo"))
{
    PairedDaemon d;
    d.id = id;
    d.name = QStringLiteral("Demo Mac");
    d.host = QStringLiteral("127.0.0.1");
    return d;
}

// The prompts argument has three meanings: std::nullopt asks for the sample prompts that belong to
// the given sessions, an empty vector gives a link with no prompts, and a filled one would be used
// as given. The link keeps working with the clock passed by pointer, so each test declares its
// clock before the link and the link is destroyed first.
std::unique_ptr<MacLink> demoLink(ManualClock &clock, const std::vector<Session> &sessions,
    const std::optional<std::vector<Prompt>> &prompts, const PairedDaemon &record = demoRecord())
{
    // The argument types pick the other overload here, with the record first and the clock as a
    // pointer last. The raw pointer it returns is owned by the test from this point.
    return std::unique_ptr<MacLink>(demoLink(record, sessions, prompts, &clock));
}

// Runs an event loop until the task ends. It never moves a ManualClock, so use it only for tasks
// that finish without one being advanced; a task waiting for a pause or timeout on that clock
// would hang here.
template <class T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// The result points into the caller's list, or is null when no id matches. It is good only while
// that list is alive and unchanged, so the tests look a session up after the change they want to
// see.
const Session *find(const std::vector<Session> &list, const QString &id)
{
    for (const auto &s : list)
        if (s.id == id)
            return &s;
    return nullptr;
}

} // namespace

// Each private slot is a separate test, and typedThreadSwitches_data feeds rows to the slot of the
// same name. The class has no fields, so every slot builds its own link or responder and no test
// depends on what another one did.
class TestDemoLink : public QObject {
    Q_OBJECT

private slots:
    // Even with no sessions and no prompts, the link must count as listed and connected, and the
    // limits and agents must still be there because they don't depend on the sessions given.
    void galleryLinkWithNothingOfItsOwn()
    {
        ManualClock clock;
        auto link = demoLink(clock, {}, std::vector<Prompt> {});
        QVERIFY(isDemoLink(link.get()));
        QVERIFY(link->hasListed());
        QVERIFY(link->isConnected());
        QCOMPARE(link->connectionState().daemon->version, QStringLiteral("demo"));
        QCOMPARE(link->connectionState().daemon->id, QStringLiteral("demo"));
        // There is no connection object behind a demo link although isConnected() is true, so code
        // that needs the object must test for it separately.
        QVERIFY(!link->connection());
        QVERIFY(link->sessions().empty());
        QVERIFY(link->prompts().all.empty());
        QVERIFY(link->activity().empty());
        QVERIFY(link->screens().empty());
        QVERIFY(link->hasLimits());
        QCOMPARE(link->limits()->size(), size_t(3));
        QCOMPARE(link->agents(), DemoResponder::agents());

        // Connecting does nothing on a demo link.
        link->connect();
        QVERIFY(!link->connection());
        QVERIFY(link->isConnected());
    }

    // Many agent fields are optional, and the checks keep "not stated" apart from "false":
    // comparing with std::optional<bool>(true) demands a set value, while !plans passes only when
    // nothing is set at all.
    void demoAgents()
    {
        const auto agents = DemoResponder::agents().agents;
        QCOMPARE(agents.size(), size_t(3));
        QCOMPARE(agents[0].name, QStringLiteral("Claude Code"));
        QCOMPARE(agents[0].models->size(), size_t(4));
        QCOMPARE(agents[0].models->at(1).name, QStringLiteral("Opus 5.5"));
        QCOMPARE(agents[0].models->at(1).efforts->size(), size_t(5));
        // The fourth model has no effort list at all, which differs from an empty list; the second
        // has five efforts.
        QVERIFY(!agents[0].models->at(3).efforts);
        QCOMPARE(agents[0].plans, std::optional<bool>(true));
        QCOMPARE(agents[1].kind, AgentKind::codex());
        QVERIFY(!agents[1].models && !agents[1].plans);
        QCOMPARE(agents[1].talk, std::optional<bool>(true));
        QCOMPARE(agents[2].kind, AgentKind::shell());
        QVERIFY(!agents[2].activity && !agents[2].conversations && !agents[2].talk);
    }

    // Checks the order the link itself gives, since sessions() is read back from the link and not
    // from the vector handed in.
    void sampleSessionsAreListedInSessionOrder()
    {
        ManualClock clock;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto link = demoLink(clock, DemoCanvas::sessions(now), std::nullopt);
        QStringList ids;
        for (const auto &s : link->sessions())
            ids << s.id;
        // Waiting, working, idle, gone; the latest change first within one status.
        QCOMPARE(ids, QStringList({"qv-quorvel", "qv-api", "qv-ios", "qv-site", "qv-scratch", "qv-zsh", "qv-dev", "qv-notes", "qv-error"}));
        QVERIFY(find(link->sessions(), QStringLiteral("qv-site"))->changes);
        // These three prompts belong to the full sample set; a shorter session list yields fewer,
        // as the next test shows.
        QCOMPARE(link->prompts().all.size(), size_t(3));
        QCOMPARE(link->activity().size(), size_t(6));
        QCOMPARE(link->screens().size(), size_t(1));
        QVERIFY(link->screens().count(QStringLiteral("qv-scratch")));
    }

    // Prompts are dropped when their session is not on the link. The full set gives three, and
    // with qv-api alone the two that belong to it remain.
    void promptsFollowTheGivenSessions()
    {
        ManualClock clock;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::vector<Session> apiOnly;
        for (const auto &s : DemoCanvas::sessions(now))
            if (s.id == QLatin1StringView("qv-api"))
                apiOnly.push_back(s);
        auto link = demoLink(clock, apiOnly, std::nullopt);
        QStringList ids;
        for (const auto &p : link->prompts().all)
            ids << p.promptId;
        QCOMPARE(ids, QStringList({"p-demo-permission", "p-demo-plan"}));
    }

    // The answer is settled inside the call: no event loop runs and no clock moves between
    // answer() and the checks, so the prompt must be gone and the receipt present as soon as it
    // returns.
    void answeringAPromptIsLocal()
    {
        ManualClock clock;
        auto link = demoLink(clock, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt);
        // The prompt is copied out of the list because answering removes it from there.
        std::optional<Prompt> plan;
        for (const auto &p : link->prompts().all)
            if (p.promptId == QLatin1StringView("p-demo-plan"))
                plan = p;
        QVERIFY(plan);
        // The false here refuses the plan, which is why the receipt reads "Sent back" and has the
        // stopped tone.
        QVERIFY(link->answer(*plan, false));
        for (const auto &p : link->prompts().all)
            QVERIFY(p.promptId != QLatin1StringView("p-demo-plan"));
        // No answer may be left in flight, or the link would still be waiting for a reply to it.
        QVERIFY(link->answering().empty());
        QVERIFY(link->receipt());
        QCOMPARE(link->receipt()->text, QStringLiteral("Sent back"));
        QCOMPARE(link->receipt()->symbol, QStringLiteral("arrow.uturn.backward.circle.fill"));
        QCOMPARE(link->receipt()->tone, PromptReceipt::Tone::stopped);
    }

    // Resuming is answered by the sample computer, unlike a fresh create. On success the result's
    // text holds the new session's id, and on failure it holds the sentence to show.
    void resumingAConversationMakesASessionHere()
    {
        ManualClock clock;
        auto link = demoLink(clock, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt);
        // The conversations must be loaded first, because resuming looks the id up among the
        // loaded ones.
        link->loadConversations();
        QCOMPARE(link->conversations()->size(), size_t(6));

        const auto created = run(link->createSession(QStringLiteral("rooms"), QStringLiteral("/Users/demo/projects/api-refactor"),
            AgentKind::claude(), std::nullopt, QStringLiteral("demo-c4")));
        QCOMPARE(created.kind, MacLink::CreateResult::Kind::created);
        const Session *s = find(link->sessions(), created.text);
        QVERIFY(s);
        QCOMPARE(s->agent, AgentKind::claude());
        QCOMPARE(s->cwd, QStringLiteral("/Users/demo/projects/api-refactor"));
        // The call names no model, so this value has to be filled in by the sample side.
        QCOMPARE(s->model, std::optional<QString>(QStringLiteral("Opus 5.5")));
        // A resumed session has nothing running, so it waits with the reason "done" instead of
        // counting as working.
        QCOMPARE(s->status, SessionStatus::waiting);
        QCOMPARE(s->waitingFor, std::optional<WaitingFor>(WaitingFor::done));
        QCOMPARE(s->resumedFrom, std::optional<QString>(QStringLiteral("demo-c4")));
        // No group was passed, so the session gets one of its own, named "g-" plus its id, and
        // takes place 0 in it.
        QCOMPARE(s->group, std::optional<QString>(QStringLiteral("g-") + created.text));
        QCOMPARE(s->order, std::optional<qint64>(0));
        QCOMPARE(link->activity().at(created.text).entries.size(), size_t(4));
        // A waiting session sorts first.
        QCOMPARE(link->sessions().front().status, SessionStatus::waiting);

        // The id "demo-c42" begins with the existing "demo-c4", so this also fails if the lookup
        // ever matches by prefix instead of by the whole id.
        const auto unknown = run(link->createSession(QStringLiteral("other"), QStringLiteral("/tmp"), AgentKind::claude(), std::nullopt,
            QStringLiteral("demo-c42")));
        QCOMPARE(unknown, MacLink::CreateResult::failed(QStringLiteral("No such conversation.")));
    }

    // The id "demo-c1" belongs to a sample conversation, yet resuming it fails because
    // loadConversations() was not called. The failure must also leave no half-made session in the
    // list.
    void resumingBeforeConversationsAreLoadedFindsNone()
    {
        ManualClock clock;
        auto link = demoLink(clock, {}, std::vector<Prompt> {});
        const auto r = run(link->createSession(QStringLiteral("x"), QStringLiteral("/tmp"), AgentKind::claude(), QStringLiteral("g-1"),
            QStringLiteral("demo-c1")));
        QCOMPARE(r, MacLink::CreateResult::failed(QStringLiteral("No such conversation.")));
        QVERIFY(link->sessions().empty());
    }

    // Without a conversation to resume, the sample computer stays silent and the create can end
    // only by its timeout.
    void aFreshCreateGetsNoLocalAnswer()
    {
        ManualClock clock;
        auto link = demoLink(clock, {}, std::vector<Prompt> {});
        auto task = link->createSession(QStringLiteral("fresh"), QStringLiteral("/Users/demo/scratch"), AgentKind::claude());
        QVERIFY(link->hasPendingCreate());
        // The clock has to be moved before waiting: the timeout runs on this ManualClock, so
        // waitFor() alone would never return.
        clock.advance(MacLink::kCreateTimeout);
        const auto r = QCoro::waitFor(std::move(task));
        QCOMPARE(r.kind, MacLink::CreateResult::Kind::failed);
        // Only the end of the sentence is checked, which leaves its beginning free.
        QVERIFY(r.text.endsWith(QLatin1StringView(" did not answer. Try again.")));
        QVERIFY(link->sessions().empty());
    }

    void previewsFoldersAndDeletionsAreLocal()
    {
        ManualClock clock;
        auto link = demoLink(clock, {}, std::vector<Prompt> {});
        // The preview is asked for before any conversations are loaded, so it must not depend on
        // the loaded list. An unknown id gives an empty optional, not an empty preview.
        const auto preview = run(link->preview(QStringLiteral("demo-c2")));
        QVERIFY(preview);
        QCOMPARE(preview->size(), size_t(4));
        QCOMPARE(preview->front().text, QStringLiteral("Can we make the buttons feel like glass?"));
        QVERIFY(!run(link->preview(QStringLiteral("nope"))));

        const auto listing = run(link->folders(QStringLiteral("~/")));
        QVERIFY(listing);
        QCOMPARE(listing->path, QStringLiteral("~/"));
        QCOMPARE(listing->folders.size(), size_t(4));

        link->loadConversations();
        // An empty optional means the deletion succeeded; a string would be the error.
        QCOMPARE(run(link->deleteConversation(QStringLiteral("demo-c1"))), std::optional<QString>());
        // Loading again shows that the deletion lasts: the six sample conversations become five
        // and the deleted one does not return.
        link->loadConversations();
        QCOMPARE(link->conversations()->size(), size_t(5));
    }

    // The entries column carries two facts: a negative number means no thread is offered, and zero
    // or more means one is offered with that many entries. Zero is therefore not the same as -1.
    void typedThreadSwitches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("entries"); // -1: the link keeps its own thread
        QTest::newRow("neither switch") << QStringList({"quorvel-desktop"}) << "demo" << -1;
        QTest::newRow("sample thread") << QStringList({"quorvel-desktop", "-QuorvelTypedTalkDemo"}) << "demo" << 17;
        // The switch still offers a thread on a computer with another id, but the sample entries
        // are kept for "demo", so it is empty.
        QTest::newRow("another computer") << QStringList({"-QuorvelTypedTalkDemo"}) << "studio" << 0;
        QTest::newRow("empty alone") << QStringList({"-QuorvelTypedTalkDemoEmpty"}) << "demo" << 0;
        // When both switches are given, the empty one wins over the 17 entries.
        QTest::newRow("empty with the other") << QStringList({"-QuorvelTypedTalkDemo", "-QuorvelTypedTalkDemoEmpty"}) << "demo" << 0;
    }
    void typedThreadSwitches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, id);
        QFETCH(int, entries);
        MacCommandCenterThread thread;
        auto *sample = new DemoResponder(demoRecord(id), LinkClock::system(), &thread);
        // The typed thread is handed over before serve(), and the checks follow serve() directly
        // with no event loop in between, so the offer must already be made when it returns.
        sample->setTypedThread(DemoResponder::typedThread(id, arguments, QDateTime::currentDateTimeUtc()));
        sample->serve(thread);
        // Without a switch the sample computer offers no typed thread.
        QCOMPARE(thread.isOffered(), entries >= 0);
        QCOMPARE(thread.macId(), id);
        // For the -1 row, std::max turns the expected count into 0, since a thread that is not
        // offered must hold no entries either.
        QCOMPARE(int(thread.entries().size()), std::max(entries, 0));
    }

    // This test uses the system clock, so the pause before the reply passes in real time and the
    // test has to wait for it.
    void theThreadAnswersTypedWordsAfterItsPause()
    {
        CommandCenterEntry first;
        first.id = QStringLiteral("demo-t1");
        first.kind = QStringLiteral("you");
        MacCommandCenterThread thread;
        auto *sample = new DemoResponder(demoRecord(), LinkClock::system(), &thread);
        sample->setTypedThread(std::vector {first});
        sample->serve(thread);
        QVERIFY(thread.isOffered());
        QCOMPARE(thread.macId(), QStringLiteral("demo"));
        QCOMPARE(thread.agent(), std::optional<AgentKind>(AgentKind::claude()));
        QCOMPARE(thread.date(), std::optional<QString>(QDate::currentDate().toString(Qt::ISODate)));
        QCOMPARE(thread.entries().size(), size_t(1));

        // The caller supplies the id "s-9" and gets the same one back, which lets it recognise its
        // own words later.
        QCOMPARE(thread.say(QStringLiteral("Which one is stuck?"), QStringLiteral("s-9")), std::optional<QString>(QStringLiteral("s-9")));
        QCOMPARE(thread.entries().size(), size_t(2));
        QCOMPARE(thread.entries().back().kind, QStringLiteral("you"));
        // The words have already been taken over into the entries, so none are pending, but the
        // thread stays busy until the reply arrives.
        QVERIFY(thread.says().empty());
        QVERIFY(thread.isBusy());
        // Keeps the event loop running until the count is reached or the macro's time runs out:
        // one seeded entry, one typed and one reply make three.
        QTRY_COMPARE(thread.entries().size(), size_t(3));
        QCOMPARE(thread.entries().back().kind, QStringLiteral("it"));
        QVERIFY(!thread.isBusy());
    }

    // The clients are fetched from the link with client<T>() and are already served. Where a
    // future is checked with isFinished() first, the point is that the answer came within the
    // call, without a turn of the event loop.
    void theLinksFeatureClientsAreAnsweredFromTheSampleSet()
    {
        ManualClock clock;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        std::vector<Session> sessions = DemoCanvas::sessions(now);
        // The first session is given a plan so that there is one to follow further down; its id is
        // read again from this same vector.
        sessions.front().plan = SessionPlan {QStringLiteral("rooms.md"), true, false};
        auto link = demoLink(clock, sessions, std::nullopt);

        auto *voice = link->client<MacVoiceKeys>();
        QVERIFY(voice->isOffered());
        QVERIFY(voice->providers());
        QCOMPARE(voice->providers()->size(), size_t(2));
        QCOMPARE(voice->providers()->at(0).id, QStringLiteral("openai"));
        QCOMPARE(voice->providers()->at(0).name, QStringLiteral("OpenAI"));
        QCOMPARE(voice->providers()->at(0).uses, std::vector<QString> {QStringLiteral("talk")});
        // The first provider has a key whose visible end is "demo" and the second has none, so
        // both states are covered.
        QVERIFY(voice->providers()->at(0).key && voice->providers()->at(0).key->endsWith(QLatin1StringView("demo")));
        QCOMPARE(voice->providers()->at(1).id, QStringLiteral("gemini"));
        QCOMPARE(voice->providers()->at(1).name, QStringLiteral("Google"));
        QVERIFY(!voice->providers()->at(1).key);
        // It mints no tokens: the request ends at once, as one to a computer out of reach.
        const auto token = voice->token(QStringLiteral("openai"), QStringLiteral("talk"));
        QVERIFY(token.isFinished());
        QCOMPARE(token.result().sentence(), QStringLiteral("Not connected to Demo Mac."));

        auto *canvas = link->client<MacCanvas>();
        QVERIFY(canvas->isOffered() && canvas->offersSeveral());
        const CanvasRef site {DemoCanvas::websiteFolder(), QStringLiteral("g-demo"), QStringLiteral("canvas-1")};
        const auto hero = canvas->board(site, QStringLiteral("R2A \u00B7 Hero.html"));
        QVERIFY(hero.isFinished() && hero.result().ok());
        // A missing board also answers at once, but as an error sentence instead of a board.
        QCOMPARE(canvas->board(site, QStringLiteral("gone.html")).result().sentence(), QStringLiteral("That board is not there any more."));

        auto *publishing = link->client<MacPublishing>();
        QVERIFY(publishing->isOffered());
        QVERIFY(publishing->links());
        QCOMPARE(publishing->links()->size(), size_t(2));
        QCOMPARE(publishing->pendingCount(), size_t(0));

        auto *comments = link->client<MacComments>();
        QVERIFY(comments->isOffered());
        QCOMPARE(comments->ownerName(), std::optional<QString>(QStringLiteral("Robin Vale")));
        // Comments are kept by the token of a published link, so the token is taken from the
        // publishing client instead of being written out here.
        const QString token0 = publishing->links()->front().token;
        // Following must come first: it fills the map entry that at() reads next, and at() throws
        // when the key is absent.
        comments->follow(token0);
        const auto &threads = comments->threads().at(token0);
        QCOMPARE(threads.size(), size_t(3));
        QCOMPARE(threads[0].anchor.board()->file, QStringLiteral("R1A \u00B7 Home.html"));
        QCOMPARE(threads[1].anchor.board()->file, QStringLiteral("R1B \u00B7 Pricing.html"));
        const auto replied = comments->reply(token0, threads[0].id, QStringLiteral("On it."));
        QVERIFY(replied.isFinished());
        // The reply returns the link's threads with the new comment at the end of the first one.
        // It carries the owner's name and leaves nothing unread.
        QCOMPARE(replied.result().value()->at(0).comments.back().text, QStringLiteral("On it."));
        QCOMPARE(replied.result().value()->at(0).comments.back().author.name, QStringLiteral("Robin Vale"));
        QCOMPARE(replied.result().value()->at(0).unread, 0);
        // The client's own state must show the reply too, so the threads are looked up again
        // instead of relying on the result alone.
        QCOMPARE(comments->threads().at(token0)[0].comments.back().text, QStringLiteral("On it."));
        // Spaces and tabs at both ends are trimmed: nine characters go in and five come back.
        QCOMPARE(comments->setOwnerName(QStringLiteral(" \tRobin\t ")).result().value()->size(), 5);

        // A followed plan comes from the sample set; a write comes back as the person's.
        auto *plans = link->client<MacPlans>();
        QVERIFY(plans->isOffered());
        QVERIFY(plans->files().empty());
        const QString planned = sessions.front().id;
        plans->follow(planned);
        QCOMPARE(plans->files().at(planned).text, DemoCanvas::samplePlan());
        // The text comes first and the session id second; both are strings, so swapping them would
        // still compile.
        plans->write(QStringLiteral("three"), planned);
        QCOMPARE(plans->files().at(planned).text, QStringLiteral("three"));
        QCOMPARE(plans->files().at(planned).by, PlanFile::Author::user);

        // The changes are the sample ones; what would change them is taken without a word.
        auto *changes = link->client<MacChanges>();
        QVERIFY(changes->isOffered());
        changes->askList(QStringLiteral("qv-site"));
        changes->askList(QStringLiteral("qv-api"));
        QCOMPARE(changes->lists().size(), size_t(2));
        const FileDiff diff = DemoCanvas::sampleDiff();
        changes->askDiff(MacChanges::DiffKey::of(diff), diff.sessionId);
        QCOMPARE(changes->diffs().size(), size_t(1));
        // This is a copy, not a reference, so the comparison after the push is against the lists
        // as they were before it.
        const auto listed = changes->lists();
        changes->request(ClientFrame::GitPush {.sessionId = QStringLiteral("qv-site")}, QStringLiteral("qv-site"));
        QCOMPARE(changes->lists(), listed);

        auto *highlights = link->client<MacHighlights>();
        QVERIFY(highlights->isOffered());
        QVERIFY(highlights->fetch(QStringLiteral("h-demo-s3-p")).result());
        // The pictures are not kept on disk.
        QVERIFY(highlights->cache().folder().isEmpty());

        // Without a launch switch the typed thread is never offered.
        QVERIFY(!link->client<MacCommandCenterThread>()->isOffered());

        // A board tile's board comes from the sample set through the link's canvas.
        HighlightTile tile = DemoCanvas::commandCenterThread(now)[13].highlights->tiles[0];
        // The board is fetched through another client and may not be ready on return, hence the
        // wait, unlike the direct board() calls above.
        auto html = highlights->boardFor(tile);
        QTRY_VERIFY(html.isFinished());
        QCOMPARE(html.result(), std::optional<QString>(DemoCanvas::boards()[0].html));
        // With a file name that no board has, the loader finishes with an empty optional, so the
        // caller gets no error sentence here.
        tile.file = QStringLiteral("R9Z \u00B7 Gone.html");
        auto gone = highlights->boardFor(tile);
        QTRY_VERIFY(gone.isFinished());
        QCOMPARE(gone.result(), std::optional<QString>());
    }

    // The highlights client holds its board loader as a callable that can outlive the link, so the
    // loader must cope with the link being gone.
    void theBoardLoaderForgetsAGoneLink()
    {
        ManualClock clock;
        // This is a plain link from makeLink(), with no sample computer behind it to answer.
        auto link = std::unique_ptr<MacLink>(makeLink(demoRecord(), &clock));
        // The loader is copied out of the client, because the client goes away with the link.
        const auto loader = link->client<MacHighlights>()->board;
        // The link's own canvas is not connected, so there is no board to be had.
        auto none = loader(CanvasRef {DemoCanvas::websiteFolder(), {}, {}}, QStringLiteral("R1A \u00B7 Hero.html"));
        QTRY_VERIFY(none.isFinished());
        QCOMPARE(none.result(), std::optional<QString>());
        link.reset();
        // The same call after the link is destroyed must return an empty result and touch nothing
        // of the old link.
        auto gone = loader(CanvasRef {DemoCanvas::websiteFolder(), {}, {}}, QStringLiteral("R1A \u00B7 Hero.html"));
        QCOMPARE(gone.result(), std::optional<QString>());
    }

    // Both requests start before the clock moves, so a single pause covers them.
    void uploadsAndModelSwitchesAnswerAfterThePause()
    {
        ManualClock clock;
        auto link = demoLink(clock, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt);
        auto upload = link->upload(QStringLiteral("u-1"), QStringLiteral("qv-site"), QStringLiteral("mark.png"), QStringLiteral("image/png"),
            QByteArray("png"));
        auto model = link->switchModel(QStringLiteral("qv-site"), ModelPicker::Switch {QStringLiteral("Sonnet 5.5"), QStringLiteral("high")});
        // Stops one millisecond short of the pause and lets pending events run, which proves the
        // answer is really held back; the next millisecond completes it.
        clock.advance(DemoResponder::pause - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!upload.isReady());
        clock.advance(1ms);
        // The saved path is built from the session id and the file name, so uploads for different
        // sessions land in different folders.
        QCOMPARE(QCoro::waitFor(std::move(upload)), MacLink::UploadResult::saved(QStringLiteral("/Users/demo/.quorvel/attachments/qv-site/mark.png")));
        QCOMPARE(QCoro::waitFor(std::move(model)).kind, MacLink::ModelSwitchResult::Kind::switched);
        const Session *site = find(link->sessions(), QStringLiteral("qv-site"));
        QCOMPARE(site->model, std::optional<QString>(QStringLiteral("Sonnet 5.5")));
        QCOMPARE(site->effort, std::optional<QString>(QStringLiteral("high")));

        // One byte over the limit is the smallest size that must be refused.
        const QByteArray tooLarge(int(MacLink::kMaxUploadBytes) + 1, 'x');
        // The clock is not advanced this time, so the refusal has to come without the pause;
        // otherwise this wait would never end.
        const auto refused = QCoro::waitFor(link->upload(QStringLiteral("u-2"), QStringLiteral("qv-site"), QStringLiteral("big.bin"),
            QStringLiteral("application/octet-stream"), tooLarge));
        QCOMPARE(refused.kind, MacLink::UploadResult::Kind::failed);
    }

    void readsAndGroupsStayOnTheLink()
    {
        ManualClock clock;
        auto link = demoLink(clock, DemoCanvas::sessions(QDateTime::currentDateTimeUtc()), std::nullopt);
        // Typed words go to the sample computer, which takes them without a word.
        QVERIFY(link->enqueue(QStringLiteral("qv-site"), QStringLiteral("Ship it")));
        // The outbox is empty straight away, because the words were handed over and do not wait to
        // be sent.
        QVERIFY(link->outbox().prompts.empty());

        const auto words = QCoro::waitFor(link->recentWords(QStringLiteral("qv-site")));
        QVERIFY(words);
        // The recent words match the activity the link already holds, entry for entry in number.
        QCOMPARE(words->size(), link->activity().at(QStringLiteral("qv-site")).entries.size());
        const auto screen = QCoro::waitFor(link->screenNow(QStringLiteral("qv-scratch")));
        QVERIFY(screen);
        QCOMPARE(screen->cols, 44);
        // Reading a screen once must leave no subscription behind.
        QVERIFY(link->subscriptions().empty());

        // An empty optional means there was no error, so the negation checks for success.
        QVERIFY(!QCoro::waitFor(link->enterPlanMode(QStringLiteral("qv-site"))));

        // With neither a group nor a place given, the session moves into a new group of its own.
        QVERIFY(link->moveSession(QStringLiteral("qv-zsh"), std::nullopt, std::nullopt));
        const Session *zsh = find(link->sessions(), QStringLiteral("qv-zsh"));
        QVERIFY(zsh->group);
        // The new group id is "g-demo-", seven characters, followed by six more, which makes 13.
        // The place in it is 0 because the session is alone there.
        QCOMPARE(zsh->group->size(), 13);
        QVERIFY(zsh->group->startsWith(QLatin1StringView("g-demo-")));
        QCOMPARE(zsh->order, std::optional<qint64>(0));

        // The group is named by its id, and the new name is then read from a session in it, since
        // each session carries its group's name.
        QVERIFY(link->renameGroup(QStringLiteral("g-7f3a91"), QStringLiteral("App")));
        QCOMPARE(find(link->sessions(), QStringLiteral("qv-quorvel"))->groupName, std::optional<QString>(QStringLiteral("App")));
    }
};

// Supplies a main() with a QCoreApplication and no GUI, which the event loops in these tests need.
// The moc file is included after it because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDemoLink)
#include "test_demo_link.moc"
