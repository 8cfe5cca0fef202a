// What each feature client does with a welcome, its frames, a lost connection and demo mode.

#include "ClientWire.h"

#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Voice/Model/MacVoiceKeys.h"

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

VoiceProviderInfo provider(const char *id, const char *name)
{
    return VoiceProviderInfo {.id = QString::fromLatin1(id), .name = QString::fromLatin1(name), .uses = {QStringLiteral("talk")}, .key = {}};
}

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

HighlightImage imageOf(const QString &id, const QString &highlight, const QByteArray &data)
{
    return HighlightImage {.id = id, .highlight = highlight, .mime = QStringLiteral("image/jpeg"), .width = 4, .height = 4, .data = data};
}

} // namespace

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
        voice.setOffered(true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("voice"), QStringLiteral("voice")}));
        QCOMPARE(offered.count(), 1);

        int changes = 0;
        voice.onChanged = [&] { ++changes; };
        QSignalSpy providers(&voice, &MacVoiceKeys::providersChanged);
        QVERIFY(!voice.providers());
        voice.received(std::vector {provider("openai", "OpenAI")});
        voice.received(std::vector {provider("openai", "OpenAI")});
        QCOMPARE(voice.providers()->size(), size_t(1));
        QCOMPARE(providers.count(), 1);
        QCOMPARE(changes, 2);

        voice.setOffered(false);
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
        const QString id = wire.sent.back().as<ClientFrame::VoiceToken>()->id;
        voice.received(VoiceToken {.id = id, .provider = QStringLiteral("openai"), .use = QStringLiteral("talk"),
            .token = QStringLiteral("ek_1"), .expiresAt = QDateTime::currentDateTimeUtc().addSecs(600), .once = false});
        QVERIFY(resultOf(first).ok());

        // A reusable token is answered again without asking.
        const size_t before = wire.sent.size();
        auto again = voice.token(QStringLiteral("openai"), QStringLiteral("talk"));
        QCOMPARE(resultOf(again).value()->token, QStringLiteral("ek_1"));
        QCOMPARE(wire.sent.size(), before);

        auto key = voice.setKey(QStringLiteral("sk-new"), QStringLiteral("gemini"));
        int changes = 0;
        voice.onChanged = [&] { ++changes; };
        voice.failAll();
        QCOMPARE(resultOf(key).sentence(), QStringLiteral("Not connected to Studio."));
        QVERIFY(!voice.providers());
        QCOMPARE(changes, 1);

        // The kept token went with the connection.
        auto afterLoss = voice.token(QStringLiteral("openai"), QStringLiteral("talk"));
        QVERIFY(!afterLoss.isFinished());
        QCOMPARE(wire.sent.back().type(), QStringLiteral("voice.token"));
    }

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
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto first = voice.token(QStringLiteral("openai"), QStringLiteral("talk"), QStringLiteral("gpt-realtime-2.1-mini"), now);
        const QString id = wire.sent.back().as<ClientFrame::VoiceToken>()->id;
        voice.received(VoiceToken {.id = id, .provider = QStringLiteral("openai"), .use = QStringLiteral("talk"),
            .token = QStringLiteral("ek_1"), .expiresAt = now.addSecs(left), .once = std::nullopt});
        QVERIFY(resultOf(first).ok());
        const size_t before = wire.sent.size();
        auto again = voice.token(QStringLiteral("openai"), QStringLiteral("talk"), QStringLiteral("gpt-realtime-2.1-mini"), now);
        QCOMPARE(again.isFinished(), reused);
        QCOMPARE(wire.sent.size(), before + (reused ? 0 : 1));
        // Another model is another token.
        voice.token(QStringLiteral("openai"), QStringLiteral("talk"), std::nullopt, now);
        QCOMPARE(wire.sent.back().type(), QStringLiteral("voice.token"));
    }

    void voiceKeyIsAnsweredByTheNextProviderList()
    {
        MacVoiceKeys voice;
        ClientWire wire;
        wire.attach(voice);
        voice.setOffered(true);
        auto key = voice.setKey(QStringLiteral("sk-new"), QStringLiteral("openai"));
        QCOMPARE(wire.sent.back().type(), QStringLiteral("voice.key"));
        QVERIFY(!key.isFinished());
        voice.received(std::vector {provider("openai", "OpenAI")});
        QVERIFY(resultOf(key).ok());

        // A newer key request replaces a waiting one.
        auto older = voice.setKey(QStringLiteral("sk-a"), QStringLiteral("openai"));
        auto refusedKey = voice.setKey(std::nullopt, QStringLiteral("openai"));
        QCOMPARE(resultOf(older).sentence(), QStringLiteral("Replaced by a newer request."));
        QCOMPARE(wire.sent.back().as<ClientFrame::VoiceKey>()->key, std::optional<QString>());
        // A refused provider list is taken and leaves the key request waiting.
        QVERIFY(voice.refused(QStringLiteral("voice"), std::nullopt, QStringLiteral("No.")));
        QVERIFY(!refusedKey.isFinished());
        const auto e = errorFrame("{'type':'error','code':'provider_failed','message':'That key was not accepted.','ref':'voice.key'}");
        QVERIFY(voice.refused(e.ref, e.id, e.message));
        QCOMPARE(resultOf(refusedKey).sentence(), QStringLiteral("That key was not accepted."));
    }

    void voiceDemoOffersTwoProvidersAndSendsNothing()
    {
        std::unique_ptr<MacVoiceKeys> voice(MacVoiceKeys::demo());
        QVERIFY(voice->isOffered());
        QVERIFY(voice->isDemo());
        QCOMPARE(voice->providers()->size(), size_t(2));
        const auto &openai = voice->providers()->at(0);
        QCOMPARE(openai.id, QStringLiteral("openai"));
        QCOMPARE(openai.name, QStringLiteral("OpenAI"));
        QCOMPARE(openai.uses, std::vector<QString> {QStringLiteral("talk")});
        QVERIFY(openai.key && openai.key->endsWith(QLatin1StringView("demo")));
        const auto &gemini = voice->providers()->at(1);
        QCOMPARE(gemini.id, QStringLiteral("gemini"));
        QCOMPARE(gemini.name, QStringLiteral("Google"));
        QVERIFY(!gemini.key);

        int sent = 0;
        voice->send = [&](const ClientFrame &) { ++sent; };
        voice->isConnected = [] { return true; };
        voice->setOffered(true);
        voice->token(QStringLiteral("openai"), QStringLiteral("talk"));
        QCOMPARE(sent, 0);
    }

    // ---- canvas ----------------------------------------------------------------------------

    void boardDisplayNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("revision form") << QString::fromUtf8("R1A \u00B7 Home.html") << "Home";
        QTest::newRow("two letters") << QString::fromUtf8("R12bc - Pricing page.htm") << "Pricing page";
        QTest::newRow("no prefix") << "Roadmap.html" << "Roadmap";
        QTest::newRow("not html") << "notes.txt" << "notes.txt";
        QTest::newRow("separators kept without revision") << "__hero.html" << "__hero";
    }
    void boardDisplayNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QCOMPARE(boardDisplayName(file), name);
    }

    void canvasWelcomeFollowsTheWatchedCanvasesAgain()
    {
        MacCanvas canvas;
        ClientWire wire;
        wire.attach(canvas);
        wire.connected = false;
        canvas.follow(CanvasRef {QStringLiteral("/p/site"), {}, {}});
        canvas.follow(CanvasRef {QStringLiteral("/p/site"), QStringLiteral("g-1"), QStringLiteral("canvas-1")});
        QVERIFY(wire.sent.empty());
        wire.connected = true;

        canvas.setOffered(true, false);
        QVERIFY(canvas.isOffered());
        QVERIFY(!canvas.offersSeveral());
        // Without several canvases only the folder's own canvas is followed.
        QCOMPARE(wire.types(), QStringList {QStringLiteral("canvas.subscribe")});

        wire.sent.clear();
        canvas.setOffered(true, true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("canvas.subscribe"), QStringLiteral("canvas.subscribe")}));

        CanvasList listed;
        listed.cwd = QStringLiteral("/p/site");
        listed.folder = QStringLiteral("/p/site/.quorvel/canvas");
        QSignalSpy lists(&canvas, &MacCanvas::listsChanged);
        canvas.received(listed);
        canvas.received(listed);
        QCOMPARE(lists.count(), 1);
        CanvasList stranger = listed;
        stranger.cwd = QStringLiteral("/p/other");
        canvas.received(stranger);
        QCOMPARE(canvas.lists().size(), size_t(1));

        canvas.setOffered(false, false);
        QVERIFY(canvas.lists().empty());
    }

    void canvasDemoAnswersBoardsFromTheSampleSet()
    {
        std::unique_ptr<MacCanvas> canvas(MacCanvas::demo([](const CanvasRef &ref, const QString &file) -> std::optional<CanvasBoardFile> {
            if (file != QStringLiteral("R1A \u00B7 Hero.html"))
                return std::nullopt;
            CanvasBoardFile b;
            b.id = QStringLiteral("demo");
            b.cwd = ref.cwd;
            b.file = file;
            b.html = QStringLiteral("<p>Hero</p>");
            return b;
        }));
        QVERIFY(canvas->isDemo());
        QVERIFY(canvas->isOffered());
        QVERIFY(canvas->offersSeveral());
        int sent = 0;
        canvas->send = [&](const ClientFrame &) { ++sent; };
        const CanvasRef site {QStringLiteral("/p/site"), {}, {}};
        QCOMPARE(resultOf(canvas->board(site, QString::fromUtf8("R1A \u00B7 Hero.html"))).value()->html, QStringLiteral("<p>Hero</p>"));
        QCOMPARE(resultOf(canvas->board(site, QStringLiteral("gone.html"))).sentence(), QStringLiteral("That board is not there any more."));
        QCOMPARE(sent, 0);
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
        QTest::newRow("canvas.boards is not ours") << "canvas.boards" << false;
        QTest::newRow("publish.canvas") << "publish.canvas" << false;
    }
    void canvasRefusalsByRef()
    {
        QFETCH(QString, ref);
        QFETCH(bool, taken);
        MacCanvas canvas;
        QCOMPARE(canvas.refused(ref, QStringLiteral("c_9"), QStringLiteral("No.")), taken);
    }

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
        QCOMPARE(listId, QStringLiteral("c_1"));
        QVERIFY(canvas.refused(e.ref, e.id, e.message));
        QCOMPARE(resultOf(list).sentence(), QStringLiteral("No canvas here."));

        CanvasesList answer;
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
        QCOMPARE(wire.sent.size(), size_t(2));
        QCOMPARE(wire.sent[0].as<ClientFrame::PublishList>()->id, QStringLiteral("pub_1"));
        QCOMPARE(wire.sent[1].as<ClientFrame::PublishList>()->id, QStringLiteral("pub_2"));
        QCOMPARE(publishing.pendingCount(), size_t(0));

        QSignalSpy links(&publishing, &MacPublishing::linksChanged);
        const auto sample = MacPublishing::demoLinks();
        publishing.received(PublishedList {.id = QStringLiteral("pub_2"), .links = sample});
        publishing.received(PublishedList {.id = std::nullopt, .links = sample});
        QCOMPARE(links.count(), 1);
        QVERIFY(publishing.link(sample[0].folder + QLatin1Char('/')));
        QVERIFY(!publishing.link(sample[0].folder + QStringLiteral("//")));

        publishing.setOffered(false);
        QVERIFY(!publishing.links());
        QCOMPARE(wire.sent.size(), size_t(2));
    }

    void publishingDemoWorksOnItsOwnList()
    {
        MacPublishing publishing;
        int sent = 0;
        publishing.send = [&](const ClientFrame &) { ++sent; };
        publishing.setDemo(true);
        publishing.setOffered(true);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1791100000, Qt::UTC);
        publishing.setLinks(MacPublishing::demoLinks(now));
        const auto links = *publishing.links();
        QCOMPARE(links.size(), size_t(2));
        QCOMPARE(links[0].state, PublishState::live);
        QCOMPARE(links[0].boards, 3);
        QCOMPARE(links[0].updated, now.addSecs(-120));
        QCOMPARE(links[1].state, PublishState::failed);
        QCOMPARE(links[1].expires, std::optional<QDateTime>(now.addSecs(5 * 86400)));
        QCOMPARE(links[1].error, std::optional<QString>(QStringLiteral("The share host did not answer. Trying again in a minute.")));
        for (const auto &l : links) {
            QCOMPARE(l.token.size(), 16);
            QVERIFY(l.url.path().startsWith(QLatin1StringView("/c/")));
            QVERIFY(!l.comments);
        }
        const auto left = resultOf(publishing.unpublish(links[0].token));
        QCOMPARE(left.value()->size(), size_t(1));
        QCOMPARE(publishing.links()->size(), size_t(1));
        QCOMPARE(sent, 0);
    }

    // ---- comments --------------------------------------------------------------------------

    void commentsWelcomeAsksForTheOwnerAndListsFollowedLinks()
    {
        MacComments comments;
        ClientWire wire;
        wire.attach(comments);
        comments.follow(QStringLiteral("tokA"));
        QVERIFY(wire.sent.empty());
        comments.setOffered(true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("owner.name"), QStringLiteral("comments.list")}));
        QVERIFY(!wire.sent[0].as<ClientFrame::OwnerName>()->name);

        comments.received(QStringLiteral("Robin Vale"), std::nullopt);
        CommentsList listed {.id = std::nullopt, .token = QStringLiteral("tokA"), .threads = {CommentThread {}}, .error = QStringLiteral("Link expired.")};
        comments.received(listed);
        QCOMPARE(comments.threads().at(QStringLiteral("tokA")).size(), size_t(1));
        QCOMPARE(comments.errors().at(QStringLiteral("tokA")), QStringLiteral("Link expired."));

        comments.setOffered(false);
        QVERIFY(comments.threads().empty());
        QVERIFY(!comments.ownerName());
        QCOMPARE(comments.errors().size(), size_t(1));
        QVERIFY(comments.followed().contains(QStringLiteral("tokA")));
    }

    void commentsOwnerRefusalEndsTheOwnerRequest()
    {
        MacComments comments;
        ClientWire wire;
        wire.attach(comments);
        wire.connected = false;
        comments.setOffered(true);
        wire.connected = true;
        auto name = comments.setOwnerName(QStringLiteral("  Robin "));
        QCOMPARE(wire.sent.back().as<ClientFrame::OwnerName>()->name, std::optional<QString>(QStringLiteral("  Robin ")));
        const auto e = errorFrame("{'type':'error','code':'internal','message':'Names are at most 40 letters.','ref':'owner.name','id':'cm_1'}");
        QVERIFY(comments.refused(e.ref, e.id, e.message));
        QCOMPARE(resultOf(name).sentence(), QStringLiteral("Names are at most 40 letters."));
    }

    void commentsDemoAnswersLocally()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1791100000, Qt::UTC);
        const auto threads = MacComments::demoThreads(now, {QString::fromUtf8("R1A \u00B7 Home.html"), QString::fromUtf8("R1B \u00B7 Pricing.html")});
        QCOMPARE(threads.size(), size_t(1));
        const QString token = threads.begin()->first;
        QCOMPARE(token, MacPublishing::demoLinks(now).front().token);
        const auto &list = threads.begin()->second;
        QCOMPARE(list.size(), size_t(3));
        QCOMPARE(list[0].comments.size(), size_t(3));
        QCOMPARE(list[0].unread, 1);
        QCOMPARE(list[0].anchor.board()->file, QString::fromUtf8("R1A \u00B7 Home.html"));
        QCOMPARE(list[1].anchor.board()->file, QString::fromUtf8("R1B \u00B7 Pricing.html"));
        QVERIFY(list[2].resolved);
        QVERIFY(list[2].resolvedBy && list[2].resolvedBy->owner);

        std::unique_ptr<MacComments> demo(MacComments::demo(threads, QStringLiteral("Robin Vale")));
        int sent = 0;
        demo->send = [&](const ClientFrame &) { ++sent; };
        const auto replied = resultOf(demo->reply(token, list[0].id, QStringLiteral("On it.")));
        QCOMPARE(replied.value()->at(0).comments.back().text, QStringLiteral("On it."));
        QCOMPARE(replied.value()->at(0).comments.back().author.name, QStringLiteral("Robin Vale"));
        QCOMPARE(replied.value()->at(0).unread, 0);
        QCOMPARE(resultOf(demo->setOwnerName(QStringLiteral(" \tRobin\t "))).value()->size(), 5);
        QCOMPARE(sent, 0);
    }

    // ---- plans -----------------------------------------------------------------------------

    void plansSubscribeFollowedSessionsOnEveryOfferingWelcome()
    {
        MacPlans plans;
        ClientWire wire;
        wire.attach(plans);
        plans.follow(QStringLiteral("qv-a"));
        QVERIFY(wire.sent.empty()); // not offered yet
        plans.follow(QStringLiteral("qv-a"));
        plans.setOffered(true);
        plans.setOffered(true);
        QCOMPARE(wire.types(), QStringList({QStringLiteral("plan.subscribe"), QStringLiteral("plan.subscribe")}));
        plans.unfollow(QStringLiteral("qv-a"));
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
        plans.write(QStringLiteral("ignored"), QStringLiteral("qv-a"));
        QVERIFY(wire.sent.empty()); // no plan known for the session

        // A plan of a session nobody here follows is not kept.
        plans.received(planOf(QStringLiteral("qv-a"), PlanFile::Author::agent, QStringLiteral("# Plan")));
        QVERIFY(plans.files().empty());
        plans.follow(QStringLiteral("qv-a"));
        plans.received(planOf(QStringLiteral("qv-a"), PlanFile::Author::agent, QStringLiteral("# Plan")));
        plans.write(QStringLiteral("# Plan, edited"), QStringLiteral("qv-a"));
        QCOMPARE(wire.sent.back().as<ClientFrame::PlanWrite>()->id, std::optional<QString>(QStringLiteral("plan_1")));
        QCOMPARE(plans.files().at(QStringLiteral("qv-a")).by, PlanFile::Author::user);

        QVERIFY(plans.refused(QStringLiteral("plan.write"), QStringLiteral("plan_7"), QStringLiteral("Unknown write.")));
        QVERIFY(plans.refusals().empty());
        QVERIFY(plans.refused(QStringLiteral("plan.subscribe"), std::nullopt, QStringLiteral("No.")));
        QVERIFY(!plans.refused(QStringLiteral("planning"), std::nullopt, QStringLiteral("No.")));
        QVERIFY(!plans.refused(std::nullopt, std::nullopt, QStringLiteral("No.")));
        QVERIFY(plans.refused(QStringLiteral("plan.write"), QStringLiteral("plan_1"), QStringLiteral("The plan file is locked.")));
        QCOMPARE(plans.refusals().at(QStringLiteral("qv-a")), QStringLiteral("The plan file is locked."));

        // The person's own write coming back (its id still waiting) keeps what they typed since;
        // an edit by the person elsewhere (no id of ours) is taken in.
        plans.write(QStringLiteral("typed since"), QStringLiteral("qv-a"));
        QVERIFY(plans.refusals().empty());
        PlanFile echo = planOf(QStringLiteral("qv-a"), PlanFile::Author::user, QStringLiteral("# Plan, edited"));
        echo.id = QStringLiteral("plan_2");
        plans.received(echo);
        QCOMPARE(plans.files().at(QStringLiteral("qv-a")).text, QStringLiteral("typed since"));
        plans.received(planOf(QStringLiteral("qv-a"), PlanFile::Author::user, QStringLiteral("# Plan, from elsewhere")));
        QCOMPARE(plans.files().at(QStringLiteral("qv-a")).text, QStringLiteral("# Plan, from elsewhere"));

        plans.forget(QStringLiteral("qv-a"));
        QVERIFY(plans.files().empty());
    }

    void plansDemoHoldsItsFilesAndSendsNothing()
    {
        std::unique_ptr<MacPlans> plans(MacPlans::demo({planOf(QStringLiteral("qv-a"), PlanFile::Author::agent, QStringLiteral("one")),
            planOf(QStringLiteral("qv-a"), PlanFile::Author::agent, QStringLiteral("two"))}));
        int sent = 0;
        plans->send = [&](const ClientFrame &) { ++sent; };
        plans->isConnected = [] { return true; };
        QVERIFY(plans->isDemo());
        QVERIFY(plans->isOffered());
        QCOMPARE(plans->files().at(QStringLiteral("qv-a")).text, QStringLiteral("two"));
        plans->follow(QStringLiteral("qv-a"));
        plans->write(QStringLiteral("three"), QStringLiteral("qv-a"));
        QCOMPARE(plans->files().at(QStringLiteral("qv-a")).text, QStringLiteral("three"));
        QCOMPARE(sent, 0);
    }

    // ---- changes ---------------------------------------------------------------------------

    void changesRefusalGoesToTheSessionLastAskedAbout()
    {
        MacChanges changes;
        ClientWire wire;
        wire.attach(changes);
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-a"), .commit = {}}, QStringLiteral("qv-a"));
        QVERIFY(wire.sent.empty()); // not offered
        QVERIFY(!changes.lastAsked());

        QVERIFY(changes.refused(QStringLiteral("changes"), std::nullopt, QStringLiteral("Not a git folder.")));
        QVERIFY(changes.refusals().empty());

        changes.setOffered(true);
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-a"), .commit = {}}, QStringLiteral("qv-a"));
        changes.request(ClientFrame::GitPush {.sessionId = QStringLiteral("qv-b")}, QStringLiteral("qv-b"));
        QCOMPARE(wire.types(), QStringList({QStringLiteral("changes"), QStringLiteral("git.push")}));
        // A refusal of a type nobody asked for is taken and filed nowhere.
        QVERIFY(changes.refused(QStringLiteral("changes.diff"), std::nullopt, QStringLiteral("Not a git folder.")));
        QVERIFY(changes.refusals().empty());
        QVERIFY(changes.refused(QStringLiteral("git.push"), std::nullopt, QStringLiteral("Nothing to push.")));
        QCOMPARE(changes.refusals().at(QStringLiteral("qv-b")), QStringLiteral("Nothing to push."));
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
        QCOMPARE(changes.refusals().at(QStringLiteral("qv-b")), QStringLiteral("Nothing to push."));
        changes.request(ClientFrame::Changes {.sessionId = QStringLiteral("qv-b"), .commit = QStringLiteral("a1b2c3d")}, QStringLiteral("qv-b"));
        changes.received(commitList);
        QVERIFY(changes.refusals().empty());
        QVERIFY(changes.lists().empty());
        QCOMPARE(changes.commitFiles().at(QStringLiteral("qv-b")).at(QStringLiteral("a1b2c3d")).size(), size_t(1));

        changes.reset(QStringLiteral("qv-b"));
        QVERIFY(changes.commitFiles().empty());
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
        QCOMPARE(changes.lastAsked(), std::optional<QString>(QStringLiteral("qv-c")));
        QVERIFY(changes.refused(ref, std::nullopt, QStringLiteral("Refused.")));
        QCOMPARE(changes.refusals().size(), size_t(1));
        QCOMPARE(changes.refusals().begin()->first, filedUnder);
    }

    void changesDemoIsFrozen()
    {
        ChangesList list;
        list.sessionId = QStringLiteral("qv-site");
        FileDiff diff;
        diff.sessionId = QStringLiteral("qv-site");
        diff.path = QStringLiteral("src/brand/held.ts");
        std::unique_ptr<MacChanges> changes(MacChanges::demo({list}, {diff}));
        int sent = 0;
        changes->send = [&](const ClientFrame &) { ++sent; };
        QVERIFY(changes->isDemo());
        QVERIFY(changes->isOffered());
        QCOMPARE(changes->lists().size(), size_t(1));
        QCOMPARE(changes->diffs().count(MacChanges::DiffKey {QStringLiteral("qv-site"), QStringLiteral("src/brand/held.ts"), {}}), size_t(1));
        changes->request(ClientFrame::GitPush {.sessionId = QStringLiteral("qv-site")}, QStringLiteral("qv-site"));
        QCOMPARE(sent, 0);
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

        thread.say(QStringLiteral("  Ship it  "), QStringLiteral("s-1"));
        QCOMPARE(wire.sent.back().as<ClientFrame::CommandCenterSay>()->text, QStringLiteral("Ship it"));
        CommandCenterThread full;
        full.date = QStringLiteral("2026-12-16");
        full.busy = true;
        full.agent = AgentKind::codex();
        thread.received(full);
        // Words the service did not record go out again.
        QCOMPARE(wire.sent.back().as<ClientFrame::CommandCenterSay>()->id, QStringLiteral("s-1"));
        QVERIFY(thread.isBusy());

        CommandCenterEntry mine;
        mine.id = QStringLiteral("s-1");
        mine.kind = QStringLiteral("you");
        mine.text = QStringLiteral("Ship it");
        thread.received(mine);
        QVERIFY(thread.says().empty());
        QCOMPARE(thread.entries().size(), size_t(1));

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
        const std::optional<QString> r = ref.isEmpty() ? std::nullopt : std::optional<QString>(ref);
        QCOMPARE(thread.refused(r, QStringLiteral("s-1"), QStringLiteral("The agent is busy.")), taken);
        QCOMPARE(thread.problem(), taken ? std::optional<QString>(QStringLiteral("The agent is busy.")) : std::nullopt);
        QCOMPARE(thread.says().empty(), ref == QLatin1StringView("talk.say"));
    }

    void threadDemoAnswersTypedWordsAfterItsPause()
    {
        CommandCenterEntry first;
        first.id = QStringLiteral("demo-t1");
        first.kind = QStringLiteral("you");
        int replies = 0;
        std::unique_ptr<MacCommandCenterThread> thread(MacCommandCenterThread::demo({first}, QStringLiteral("demo"),
            [&](const QDateTime &at) {
                ++replies;
                CommandCenterEntry e;
                e.id = QStringLiteral("demo-reply-1");
                e.at = at;
                e.kind = QStringLiteral("it");
                e.text = QStringLiteral("This is the demo.");
                return e;
            },
            30ms));
        int sent = 0;
        thread->send = [&](const ClientFrame &) { ++sent; };
        QVERIFY(thread->isDemo());
        QVERIFY(thread->isOffered());
        QCOMPARE(thread->macId(), QStringLiteral("demo"));
        QCOMPARE(thread->agent(), std::optional<AgentKind>(AgentKind::claude()));
        QCOMPARE(thread->date(), std::optional<QString>(QDate::currentDate().toString(Qt::ISODate)));

        QCOMPARE(thread->say(QStringLiteral("Which one is stuck?"), QStringLiteral("s-9")), std::optional<QString>(QStringLiteral("s-9")));
        QCOMPARE(thread->entries().size(), size_t(2));
        QCOMPARE(thread->entries().back().kind, QStringLiteral("you"));
        QVERIFY(thread->says().empty());
        QVERIFY(thread->isBusy());
        QCOMPARE(replies, 0);
        QTRY_COMPARE(thread->entries().size(), size_t(3));
        QCOMPARE(thread->entries().back().kind, QStringLiteral("it"));
        QVERIFY(!thread->isBusy());
        QCOMPARE(sent, 0);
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

        QVERIFY(!resultOf(highlights.fetch(QStringLiteral("h-1"))).has_value()); // not offered: nothing asked
        QVERIFY(wire.sent.empty());
        highlights.setOffered(true);

        auto first = highlights.fetch(QStringLiteral("h-1"));
        auto shared = highlights.fetch(QStringLiteral("h-1"));
        QCOMPARE(wire.sent.size(), size_t(1));
        QCOMPARE(wire.sent[0].as<ClientFrame::HighlightImage>()->id, QStringLiteral("h_1"));
        highlights.received(imageOf(QStringLiteral("h_1"), QStringLiteral("h-1"), jpeg));
        QCOMPARE(resultOf(first), std::optional<QByteArray>(jpeg));
        QCOMPARE(resultOf(shared), std::optional<QByteArray>(jpeg));
        QVERIFY(QFile::exists(highlights.cache().path(QStringLiteral("h-1"))));

        // Another client over the same folder reads it from disk without asking.
        MacHighlights other {HighlightCache(dir.filePath(QStringLiteral("Highlights")))};
        QCOMPARE(resultOf(other.fetch(QStringLiteral("h-1"))), std::optional<QByteArray>(jpeg));

        highlights.remove(QStringLiteral("h-1"), QStringLiteral("demo-f5"));
        QVERIFY(!highlights.picture(QStringLiteral("h-1")));
        QVERIFY(!QFile::exists(highlights.cache().path(QStringLiteral("h-1"))));
        QCOMPARE(wire.sent.back().type(), QStringLiteral("highlight.remove"));
    }

    void highlightFailuresGiveNoPicture()
    {
        QTemporaryDir dir;
        MacHighlights highlights {HighlightCache(dir.path())};
        ClientWire wire;
        wire.attach(highlights);
        highlights.setOffered(true);
        highlights.setAnswerTimeout(20ms);

        auto refusedOne = highlights.fetch(QStringLiteral("h-1"));
        QVERIFY(highlights.refused(QStringLiteral("highlight.image"), QStringLiteral("h_1"), QStringLiteral("Gone.")));
        QCOMPARE(resultOf(refusedOne), std::optional<QByteArray>());
        QVERIFY(highlights.refused(QStringLiteral("highlight.remove"), std::nullopt, QStringLiteral("Gone.")));
        QVERIFY(!highlights.refused(QStringLiteral("highlights"), std::nullopt, QStringLiteral("Gone.")));

        auto lost = highlights.fetch(QStringLiteral("h-2"));
        highlights.failAll();
        QCOMPARE(resultOf(lost), std::optional<QByteArray>());
        // Nothing is remembered of a failed load: the next fetch asks again.
        auto again = highlights.fetch(QStringLiteral("h-2"));
        QCOMPARE(wire.sent.back().as<ClientFrame::HighlightImage>()->id, QStringLiteral("h_3"));
        QTRY_VERIFY(again.isFinished());
        QCOMPARE(again.result(), std::optional<QByteArray>());
    }

    void highlightBoardsComeThroughTheBoardLoader()
    {
        std::unique_ptr<MacHighlights> highlights(MacHighlights::demo([](const QString &id) -> std::optional<QByteArray> {
            if (id == QLatin1StringView("h-demo-s1"))
                return QByteArray("png");
            return std::nullopt;
        }));
        QVERIFY(highlights->isOffered());
        QCOMPARE(resultOf(highlights->fetch(QStringLiteral("h-demo-s1"))), std::optional<QByteArray>("png"));
        QCOMPARE(resultOf(highlights->fetch(QStringLiteral("unknown"))), std::optional<QByteArray>());

        int asked = 0;
        highlights->board = [&](const CanvasRef &ref, const QString &file) {
            ++asked;
            QPromise<std::optional<QString>> p;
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
        QCOMPARE(asked, 1);
        tile.kind = QStringLiteral("screen");
        QCOMPARE(resultOf(highlights->boardFor(tile)), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestFeatureClients)
#include "test_feature_clients.moc"
