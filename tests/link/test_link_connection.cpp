// A link against the stand-in service over a real loopback WebSocket: what a welcome restores,
// what a lost connection ends and how, where each refusal goes, which keys are pinned.

#include "LinkClients/FeatureClients.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Link/SessionDrafts.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "LinkPeers.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestLinkConnection : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LinkService> m_service;
    ManualClock m_clock;

    std::unique_ptr<MacLink> connectedLink(const QJsonObject &overrides = {}, const QJsonArray &sessions = {})
    {
        auto link = connectToNewService(m_service, &m_clock, overrides, sessions);
        if (!link)
            return nullptr;
        return link;
    }

private slots:
    void init() { m_service.reset(); }

    void newLinkStartsOffline()
    {
        PairedDaemon d;
        d.id = QStringLiteral("x");
        d.name = QStringLiteral("X");
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        QCOMPARE(link.connectionState(), MacLink::State::offline());
        QVERIFY(link.isSealed());
        QCOMPARE(link.preferredRoute(), ConnectionRoute::Kind::lan);
        QCOMPARE(link.agents(), AgentCapabilities::standard());
        QVERIFY(!link.connection());
        QVERIFY(!link.hasEventLoop());
        QVERIFY(link.drafts());
        QVERIFY(link.drafts()->texts().empty());
    }

    void welcomeRestoresInOrder()
    {
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start(parse(jq("{'board':1,'term':1}")), QJsonArray {sessionJson("s1"), sessionJson("s2")}));
        MacLink link(m_service->record(), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        int welcomes = 0;
        QObject::connect(&link, &MacLink::welcomed, [&] { ++welcomes; });

        // Everything the link holds before it has a connection.
        link.subscribe(QStringLiteral("s2"));
        link.subscribe(QStringLiteral("s1"));
        link.setWidth(100, QStringLiteral("s1"));
        link.setPushRegistration(wire::wireDecoder.decode<PushRegistration>(
            jq("{'provider':'fcm','deviceToken':'tok','environment':'production','topic':'t','key':'k','events':['answer']}")));
        link.setBoardRegistration(wire::wireDecoder.decode<BoardRegistration>(
            jq("{'provider':'fcm','pushToken':'bt','environment':'production','topic':'t'}")));
        link.registerTerminal(QStringLiteral("s1"), TermSink {}, 90, 30);
        const auto queued = link.enqueue(QStringLiteral("s1"), QStringLiteral("hello"));
        QVERIFY(queued);
        QVERIFY(link.outbox().prompts.front().isShown);

        link.connect();
        QVERIFY(waitConnected(link));
        // The stand-in offers publishing and comments, so the welcome also asks for the
        // published links and the owner's name.
        QTRY_COMPARE(m_service->receivedTypes().size(), 9);
        settle(200);
        QCOMPARE(m_service->receivedTypes(),
                 (QStringList {"subscribe", "resize", "subscribe", "push.register", "board.register", "publish.list", "owner.name", "term.open", "input"}));
        const QJsonArray frames = m_service->received();
        QCOMPARE(frames[0].toObject().value("sessionId").toString(), QStringLiteral("s1"));
        const QJsonObject resize = frames[1].toObject();
        QCOMPARE(resize.value("sessionId").toString(), QStringLiteral("s1"));
        QCOMPARE(resize.value("cols").toInt(), 100);
        QVERIFY(resize.value("rows").isNull() || resize.value("rows").isUndefined());
        QCOMPARE(frames[2].toObject().value("sessionId").toString(), QStringLiteral("s2"));
        QCOMPARE(frames[7].toObject().value("cols").toInt(), 90);
        QCOMPARE(frames[7].toObject().value("rows").toInt(), 30);
        QCOMPARE(frames[8].toObject().value("id").toString(), *queued);
        QCOMPARE(welcomes, 1);
        QVERIFY(link.hasBoard());
        QVERIFY(link.streamsTerminal());
        QVERIFY(link.acknowledgesInput());
        // The service confirmed the prompt: a shown one reads sent, and goes 2 s later.
        QTRY_VERIFY(!link.outbox().prompts.empty() && link.outbox().prompts.front().state == OutgoingPrompt::State::sent());
        m_clock.advance(std::chrono::milliseconds(2000));
        QVERIFY(link.outbox().prompts.empty());
    }

    void boardRegistrationWaitsForTheBoard()
    {
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start());
        MacLink link(m_service->record(), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.setBoardRegistration(wire::wireDecoder.decode<BoardRegistration>(
            jq("{'provider':'fcm','pushToken':'bt','environment':'production','topic':'t'}")));
        link.connect();
        QVERIFY(waitConnected(link));
        settle(300);
        QVERIFY(m_service->received("board.register").isEmpty());
        QVERIFY(!link.hasBoard());
    }

    // The board counts as offered only as exactly 1; otherwise no board registration goes,
    // while the push registration is sent again on every welcome.
    void boardOfferedOnlyAsOne_data()
    {
        QTest::addColumn<QJsonValue>("board"); // undefined: the key is absent
        QTest::addColumn<bool>("offered");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("2") << QJsonValue(2) << false;
        QTest::newRow("1") << QJsonValue(1) << true;
    }

    void boardOfferedOnlyAsOne()
    {
        QFETCH(QJsonValue, board);
        QFETCH(bool, offered);
        QJsonObject overrides;
        if (!board.isUndefined())
            overrides.insert(QStringLiteral("board"), board);
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start(overrides));
        MacLink link(m_service->record(), &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        link.setPushRegistration(wire::wireDecoder.decode<PushRegistration>(
            jq("{'provider':'fcm','deviceToken':'tok','environment':'sandbox','topic':'t','key':'k','events':['done','stopped']}")));
        link.setBoardRegistration(wire::wireDecoder.decode<BoardRegistration>(
            jq("{'provider':'fcm','pushToken':'bt','environment':'production','topic':'t'}")));
        link.connect();
        QVERIFY(waitConnected(link));
        QTRY_COMPARE(m_service->received("push.register").size(), 1);
        settle(300);
        QCOMPARE(link.hasBoard(), offered);
        QCOMPARE(m_service->received("board.register").size(), offered ? 1 : 0);
        const QJsonObject push = m_service->received("push.register")[0].toObject();
        QCOMPARE(push.value("environment").toString(), QStringLiteral("sandbox"));
        QCOMPARE(push.value("events").toArray(), (QJsonArray {QStringLiteral("done"), QStringLiteral("stopped")}));

        // A state frame that does not decode leaves the stored state as it was.
        m_service->pushText("{'type':'push.state','registered':true,'delivery':'gateway','events':['answer']}");
        QTRY_VERIFY(link.pushState());
        m_service->pushText("{'type':'push.state','registered':false,'delivery':'gateway','events':['answer','later']}");
        m_service->pushText("{'type':'board.state','delivery':'off'}");
        m_service->pushText("{'type':'board.state','delivery':'off','registered':false}");
        QTRY_VERIFY(link.boardState());
        QVERIFY(link.pushState()->registered);
        QCOMPARE(link.pushState()->events, std::vector<WaitingFor> {WaitingFor::answer});
        QVERIFY(link.isConnected());
    }

    // The welcome's name is the computer's name without its direction controls.
    void theWelcomesNameReadsWithoutDirectionControls()
    {
        auto link = connectedLink(parse(jq("{'name':'Stu\\u202eoidd\\u202c \\u2066x\\u2069'}")));
        QVERIFY(link);
        QTRY_COMPARE(link->daemon().name, QStringLiteral("Stuoidd x"));
    }

    // What a lost connection does to each kind of waiting request, and what it leaves alone.
    void lossEndsWhatCannotBeAnswered()
    {
        auto link = connectedLink(parse(jq("{'folders':1,'conversationDelete':1,'name':'Studio'}")),
                                  QJsonArray {sessionJson("s1"), sessionJson("s2")});
        QVERIFY(link);
        m_service->quiet({"subscribe", "history", "conversation.preview", "folders", "conversation.delete", "attachment", "session.model",
                          "session.create", "input", "prompt.answer"});

        // A subscribed session with a history window, for an older-rows wait.
        link->subscribe(QStringLiteral("s1"));
        settle();
        m_service->push(parse(jq("{'type':'screen','sessionId':'s1','seq':1,'cols':80,'rows':2,'lines':['a','b'],"
                                 "'cursor':{'row':0,'col':0},'start':50,'epoch':3}")));
        m_service->push(parse(jq("{'type':'prompt','sessionId':'s2','promptId':'p1','since':'2026-01-01T10:00:00.000Z','kind':'permission'}")));
        QTRY_VERIFY(link->screens().count(QStringLiteral("s1")));
        QTRY_COMPARE(link->prompts().all.size(), size_t(1));
        QVERIFY(link->answer(link->prompts().all.front(), true));

        auto words = start(link->recentWords(QStringLiteral("s2")));
        auto screen = start(link->screenNow(QStringLiteral("s2")));
        auto older = start(link->olderRows(QStringLiteral("s1"), 50, 3, 10));
        auto preview = start(link->preview(QStringLiteral("c1")));
        auto listing = start(link->folders(QStringLiteral("/home/me")));
        auto deletion = start(link->deleteConversation(QStringLiteral("c1")));
        auto upload = start(link->upload(QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("a.txt"), QStringLiteral("text/plain"), "hi"));
        auto model = start(link->switchModel(QStringLiteral("s1"), {QStringLiteral("opus"), std::nullopt}));
        auto create = start(link->createSession(QStringLiteral("New one"), QStringLiteral("/tmp"), AgentKind::claude()));
        const auto sending = link->enqueue(QStringLiteral("s1"), QStringLiteral("in flight"));
        settle(200);
        QVERIFY(link->hasPendingHistory(QStringLiteral("s1")));
        QCOMPARE(link->outbox().sending()->id, *sending);
        QVERIFY(!words.done() && !screen.done() && !older.done() && !preview.done() && !listing.done() && !deletion.done() && !upload.done()
                && !model.done() && !create.done());
        QVERIFY(!link->answering().empty());

        m_service->drop();
        QTRY_VERIFY(!link->isConnected());
        settle();

        const QString loss = QStringLiteral("Lost the connection to Studio.");
        QVERIFY(words.done() && !words->has_value());
        QVERIFY(screen.done() && !screen->has_value());
        QVERIFY(older.done() && !older->has_value());
        QVERIFY(preview.done() && !preview->has_value());
        QVERIFY(listing.done() && !listing->has_value());
        QVERIFY(deletion.done());
        QCOMPARE(**deletion, loss);
        QVERIFY(upload.done());
        QCOMPARE(*upload, MacLink::UploadResult::failed(loss));
        QVERIFY(model.done());
        QCOMPARE(*model, MacLink::ModelSwitchResult::failed(loss));
        QVERIFY(link->modelSwitches().empty());
        // A creation is left to its own time-out.
        QVERIFY(!create.done());
        QVERIFY(link->hasPendingCreate());
        // The prompt in flight is waiting again and listed; the open prompts stay, held over
        // until the service sends them again, and the answer sent over the lost connection is
        // no longer under way.
        QCOMPARE(link->outbox().prompts.back().state, OutgoingPrompt::State::waiting());
        QVERIFY(link->outbox().prompts.back().isShown);
        QCOMPARE(link->prompts().all.size(), size_t(1));
        QVERIFY(link->isHeldOver(QStringLiteral("p1")));
        QVERIFY(link->answering().empty());
        QVERIFY(!link->route());
        QVERIFY(!link->latency());
        // Kept across the loss.
        QCOMPARE(link->sessions().size(), size_t(2));
        QVERIFY(link->subscriptions().count(QStringLiteral("s1")));
        QVERIFY(link->screens().count(QStringLiteral("s1")));

        // The next welcome sends the requeued prompt again, with the same id.
        m_service->forget();
        QVERIFY(waitConnected(*link));
        QTRY_VERIFY(!m_service->received("input").isEmpty());
        QCOMPARE(m_service->received("input").first().toObject().value("id").toString(), *sending);
        m_clock.advance(MacLink::kCreateTimeout);
        QTRY_VERIFY(create.done());
        QCOMPARE(create->kind, MacLink::CreateResult::Kind::failed);
        QCOMPARE(create->text, QStringLiteral("The computer did not answer. Try again."));
    }

    void disconnectFailsNothing()
    {
        auto link = connectedLink(parse(jq("{'folders':1}")));
        QVERIFY(link);
        m_service->quiet({"folders", "attachment"});
        auto listing = start(link->folders(QStringLiteral("/x")));
        auto upload = start(link->upload(QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("a"), QStringLiteral("text/plain"), "x"));
        settle();
        link->disconnect();
        QCOMPARE(link->connectionState(), MacLink::State::offline());
        QVERIFY(!link->connection());
        settle(200);
        QVERIFY(!listing.done());
        QVERIFY(!upload.done());
        m_clock.advance(MacLink::kFoldersTimeout);
        QTRY_VERIFY(listing.done());
        QVERIFY(!upload.done());
        m_clock.advance(MacLink::kUploadTimeout);
        QTRY_VERIFY(upload.done());
        QCOMPARE(*upload, MacLink::UploadResult::failed(QStringLiteral("The computer did not confirm the upload.")));
    }

    // Each refusal ends the request it names, and only that one.
    void errorChainRoutesRefs_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("ended");
        QTest::addColumn<bool>("setsLastError");
        QTest::newRow("history") << "history" << "history" << false;
        QTest::newRow("create") << "session.create" << "create" << false;
        QTest::newRow("delete") << "conversation.delete" << "delete" << false;
        QTest::newRow("preview") << "conversation.preview" << "preview" << false;
        QTest::newRow("model") << "session.model" << "model" << false;
        QTest::newRow("attachment") << "attachment" << "upload" << false;
        QTest::newRow("answer") << "prompt.answer" << "answering" << true;
        QTest::newRow("terminal") << "term.open" << "" << false;
        QTest::newRow("other") << "folders" << "" << true;
        QTest::newRow("none") << "" << "" << true;
    }
    void errorChainRoutesRefs()
    {
        QFETCH(QString, ref);
        QFETCH(QString, ended);
        QFETCH(bool, setsLastError);
        auto link = connectedLink(parse(jq("{'conversationDelete':1}")), QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"history", "conversation.preview", "conversation.delete", "attachment", "session.model", "session.create",
                          "prompt.answer"});
        link->subscribe(QStringLiteral("s1"));
        settle();
        m_service->push(parse(jq("{'type':'screen','sessionId':'s1','seq':1,'cols':80,'rows':1,'lines':['a'],"
                                 "'cursor':{'row':0,'col':0},'start':50,'epoch':3}")));
        m_service->push(parse(jq("{'type':'prompt','sessionId':'s1','promptId':'p1','since':'2026-01-01T10:00:00.000Z','kind':'permission'}")));
        QTRY_COMPARE(link->prompts().all.size(), size_t(1));
        QVERIFY(link->answer(link->prompts().all.front(), false));

        auto older = start(link->olderRows(QStringLiteral("s1"), 50, 3, 10));
        auto create = start(link->createSession(QStringLiteral("Fresh"), QStringLiteral("/tmp"), AgentKind::claude()));
        auto deletion = start(link->deleteConversation(QStringLiteral("c1")));
        auto preview = start(link->preview(QStringLiteral("c1")));
        auto model = start(link->switchModel(QStringLiteral("s1"), {QStringLiteral("opus"), std::nullopt}));
        auto upload = start(link->upload(QStringLiteral("u1"), QStringLiteral("s1"), QStringLiteral("a"), QStringLiteral("text/plain"), "x"));
        settle(100);

        QJsonObject error {{"type", "error"}, {"code", "bad_frame"}, {"message", "Refused here."}};
        if (!ref.isEmpty())
            error.insert("ref", ref);
        m_service->push(error);
        settle(200);

        QCOMPARE(older.done(), ended == "history");
        QCOMPARE(create.done(), ended == "create");
        if (create.done())
            QCOMPARE(*create, MacLink::CreateResult::failed(QStringLiteral("Refused here.")));
        QCOMPARE(deletion.done(), ended == "delete");
        if (deletion.done())
            QCOMPARE(**deletion, QStringLiteral("Refused here."));
        QCOMPARE(preview.done(), ended == "preview");
        QCOMPARE(model.done(), ended == "model");
        if (model.done())
            QCOMPARE(*model, MacLink::ModelSwitchResult::failed(QStringLiteral("Refused here.")));
        QCOMPARE(upload.done(), ended == "upload");
        if (upload.done())
            QCOMPARE(*upload, MacLink::UploadResult::failed(QStringLiteral("Refused here.")));
        QCOMPARE(link->answering().empty(), ended == "answering");
        QCOMPARE(link->lastError() == QStringLiteral("Refused here."), setsLastError);
    }

    void refusedInputFailsThatPrompt()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"input"});
        const auto first = link->enqueue(QStringLiteral("s1"), QStringLiteral("one"));
        const auto second = link->enqueue(QStringLiteral("s1"), QStringLiteral("two"));
        settle();
        QCOMPARE(link->outbox().sending()->id, *first);
        QJsonObject error {{"type", "error"}, {"code", "bad_frame"}, {"message", "No."}, {"ref", "input"}, {"id", *first}};
        m_service->push(error);
        QTRY_COMPARE(link->outbox().prompts.front().state, OutgoingPrompt::State::failed(QStringLiteral("No.")));
        QVERIFY(link->outbox().prompts.front().isShown);
        QCOMPARE(link->outbox().sending()->id, *second);
        QVERIFY(!link->lastError());
    }

    void unauthorizedCallsBack()
    {
        auto link = connectedLink();
        QVERIFY(link);
        int calls = 0;
        QObject::connect(link.get(), &MacLink::unauthorized, [&] { ++calls; });
        m_service->pushText("{'type':'error','code':'unauthorized','message':'Who?'}");
        QTRY_COMPARE(calls, 1);
        QCOMPARE(*link->lastError(), QStringLiteral("Who?"));
        // The connection stops for good on an unauthorized error; a new one hears the next.
        link->connect();
        QVERIFY(waitConnected(*link));
        m_service->pushText("{'type':'error','code':'unauthorized','message':'Late.','ref':'prompt.answer'}");
        QTRY_COMPARE(*link->lastError(), QStringLiteral("Late."));
        QCOMPARE(calls, 1);
    }

    // A browser command goes to whoever listens for it; with nobody listening, also once its
    // listener is gone, the link answers at once that there is no browser here.
    void browserCommandWithoutBrowser_data()
    {
        QTest::addColumn<bool>("listens");
        QTest::addColumn<bool>("listenerGone");
        QTest::newRow("nobody listens") << false << false;
        QTest::newRow("its listener is gone") << true << true;
        QTest::newRow("a listener takes it") << true << false;
    }
    void browserCommandWithoutBrowser()
    {
        QFETCH(bool, listens);
        QFETCH(bool, listenerGone);
        auto link = connectedLink();
        QVERIFY(link);
        auto listener = std::make_unique<QObject>();
        std::vector<QString> heard;
        if (listens)
            QObject::connect(link.get(), &MacLink::browserCommandReceived, listener.get(),
                             [&](const BrowserCommand &command) { heard.push_back(command.id); });
        if (listenerGone)
            listener.reset();
        m_service->forget();
        m_service->pushText("{'type':'browser.command','id':'b1','sessionId':'s1','action':'open','url':'https://example.com'}");
        if (listens && !listenerGone) {
            QTRY_COMPARE(heard, std::vector<QString> {QStringLiteral("b1")});
            settle(200);
            QVERIFY(m_service->received("browser.result").isEmpty());
            return;
        }
        QTRY_COMPARE(m_service->received("browser.result").size(), 1);
        QVERIFY(heard.empty());
        const QJsonObject answer = m_service->received("browser.result").first().toObject();
        QCOMPARE(answer.value("id").toString(), QStringLiteral("b1"));
        QCOMPARE(answer.value("ok").toBool(true), false);
        QCOMPARE(answer.value("message").toString(), QStringLiteral("This app has no browser."));
    }

    // The key of this computer's own service is pinned from its loopback welcome and the link
    // goes on over the sealed channel; it is never replaced.
    void loopbackKeyIsPinned()
    {
        m_service = std::make_unique<LinkService>();
        QVERIFY(m_service->start());
        PairedDaemon plain = m_service->record();
        plain.key.reset();
        plain.e2e.reset();
        MacLink link(plain, &m_clock);
        attachFeatureClients(link);
        link.setConnectionTimings(fastTimings());
        int changes = 0;
        QObject::connect(&link, &MacLink::daemonAdopted, [&] { ++changes; });
        link.connect();
        QTRY_VERIFY_WITH_TIMEOUT(link.isConnected() && link.isSealed() && link.daemon().key, 10000);
        QCOMPARE(*link.daemon().key, m_service->standin().publicKeyBase64());
        QCOMPARE(link.daemon().e2e, std::optional<bool>(true));
        QCOMPARE(changes, 1);
        // The same self-description again changes nothing.
        m_service->drop();
        QVERIFY(QTest::qWaitFor([&] { return !link.isConnected(); }, 5000));
        QVERIFY(waitConnected(link));
        settle(200);
        QCOMPARE(changes, 1);
    }

    // A welcome that reaches the link over a plain network route names a key that nobody can
    // vouch for: it is not stored.
    void keyFromPlainNetworkRouteIsNotPinned_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("plain network") << "192.0.2.10" << false << false;
        QTest::newRow("plain loopback") << "127.0.0.1" << false << true;
    }
    void keyFromPlainNetworkRouteIsNotPinned()
    {
        QFETCH(QString, host);
        QFETCH(bool, sealed);
        QFETCH(bool, pinned);
        PairedDaemon d;
        d.id = QStringLiteral("far");
        d.name = QStringLiteral("Far");
        d.host = host;
        d.port = 1;
        d.token = QStringLiteral("t");
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        link.handleRoute(ConnectionRoute::Kind::lan, sealed);
        DaemonInfo info;
        info.id = QStringLiteral("far");
        info.name = QStringLiteral("Far");
        info.version = QStringLiteral("1");
        info.key = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
        link.adopt(info);
        QCOMPARE(link.daemon().key.has_value(), pinned);
        link.disconnect();
    }

    void relayWelcomeKeyIsNotStored()
    {
        PairedDaemon d;
        d.id = QStringLiteral("far");
        d.name = QStringLiteral("Far");
        d.host = QStringLiteral("127.0.0.1");
        d.port = 1;
        d.token = QStringLiteral("t");
        MacLink link(d, &m_clock);
        attachFeatureClients(link);
        link.handleRoute(ConnectionRoute::Kind::relay, true);
        DaemonInfo info;
        info.name = QStringLiteral("Far");
        info.key = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
        link.adopt(info);
        QVERIFY(!link.daemon().key);
    }

    // Closures a link hands its clients hold it weakly and fall back once it is gone.
    void clientsOutliveTheirLink()
    {
        auto link = connectedLink();
        QVERIFY(link);
        QPointer<MacCanvas> canvas = link->client<MacCanvas>();
        QPointer<MacHighlights> highlights = link->client<MacHighlights>();
        QPointer<MacCommandCenterThread> thread = link->client<MacCommandCenterThread>();
        canvas->setParent(nullptr);
        highlights->setParent(nullptr);
        thread->setParent(nullptr);
        QVERIFY(canvas->isConnected());
        QCOMPARE(canvas->mac(), QStringLiteral("Studio"));
        QCOMPARE(thread->macId(), QStringLiteral("studio"));
        link.reset();
        QVERIFY(!canvas->isConnected());
        QCOMPARE(canvas->mac(), lostComputerName());
        canvas->send(ClientFrame::Voice {});
        QCOMPARE(thread->macId(), QStringLiteral("studio"));
        QFuture<std::optional<QString>> board = highlights->board(CanvasRef {}, QStringLiteral("a.html"));
        QTRY_VERIFY(board.isFinished());
        QVERIFY(board.resultCount() == 0 || !board.result());
        delete canvas;
        delete highlights;
        delete thread;
    }

    void equalWritesNotifyNobody()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1"), sessionJson("s2", "waiting")});
        QVERIFY(link);
        QSignalSpy sessions(link.get(), &MacLink::sessionsChanged);
        QSignalSpy groups(link.get(), &MacLink::groupOrderChanged);
        QSignalSpy limits(link.get(), &MacLink::limitsChanged);
        QSignalSpy flags(link.get(), &MacLink::hasConversationsChanged);
        int callbacks = 0;
        std::vector<Session> before;
        QObject::connect(link.get(), &MacLink::sessionsChangedFrom, [&](const std::vector<Session> &old) {
            ++callbacks;
            before = old;
        });
        const QJsonObject same {{"type", "sessions"}, {"sessions", QJsonArray {sessionJson("s1"), sessionJson("s2", "waiting")}}};
        m_service->push(QJsonArray {same, parse(jq("{'type':'groups','order':[]}")), parse(jq("{'type':'limits','limits':[]}")),
                                    parse(jq("{'type':'limits','limits':[]}")), same});
        settle(300);
        QCOMPARE(sessions.count(), 0);
        QCOMPARE(groups.count(), 0);
        QCOMPARE(limits.count(), 1);
        QCOMPARE(callbacks, 0);

        QJsonObject changed = sessionJson("s1");
        changed.insert("lastLine", "now busy");
        m_service->push(QJsonArray {typed("session.updated", {{"session", changed}}), typed("session.updated", {{"session", changed}})});
        QTRY_COMPARE(sessions.count(), 1);
        settle(200);
        QCOMPARE(sessions.count(), 1);
        QCOMPARE(callbacks, 1);
        QCOMPARE(before.size(), size_t(2));

        // A welcome with the same capabilities notifies no flag.
        m_service->drop();
        QVERIFY(QTest::qWaitFor([&] { return !link->isConnected(); }, 5000));
        QVERIFY(waitConnected(*link));
        settle(200);
        QCOMPARE(flags.count(), 0);
    }

    // A question open when the connection went, answered meanwhile: once the service has
    // welcomed the link again and not sent it within the wait, it counts as closed, and the
    // answer is refused in words, never sent.
    void aHeldAnswerToAQuestionNotAskedAgainIsRefused()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1", "waiting")});
        QVERIFY(link);
        m_service->push(typed("prompt", promptJson("s1", "p1")));
        QTRY_COMPARE(link->prompts().all.size(), size_t(1));
        m_service->drop();
        QVERIFY(QTest::qWaitFor([&] { return !link->isConnected(); }, 5000));
        QVERIFY(link->isHeldOver(QStringLiteral("p1")));
        QVERIFY(link->answer(link->prompts().all.front(), true));
        QVERIFY(link->holdsAnswer(QStringLiteral("p1")));
        QSignalSpy failed(link.get(), &MacLink::commandFailed);
        QVERIFY(waitConnected(*link));
        settle(200);
        // The session still waits, so the question may yet come: it stays, held.
        QCOMPARE(link->prompts().all.size(), size_t(1));
        QVERIFY(link->holdsAnswer(QStringLiteral("p1")));
        QCOMPARE(failed.count(), 0);
        m_clock.advance(MacLink::kHeldOverWait);
        QVERIFY(link->prompts().all.empty());
        QVERIFY(!link->holdsAnswer(QStringLiteral("p1")));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.front().at(1).toString(), QStringLiteral("Your answer was not sent: the question closed while not connected to the computer."));
        settle(200);
        QCOMPARE(m_service->received(QStringLiteral("prompt.answer")).size(), 0);
    }

    void sessionsAreOrderedByStatusThenNewest()
    {
        auto link = connectedLink();
        QVERIFY(link);
        m_service->push(typed("sessions", {{"sessions", QJsonArray {sessionJson("old", "idle", "2026-01-01T08:00:00.000Z"),
                                                                    sessionJson("w", "waiting", "2026-01-01T07:00:00.000Z"),
                                                                    sessionJson("new", "idle", "2026-01-01T09:00:00.000Z")}}}));
        QTRY_COMPARE(link->sessions().size(), size_t(3));
        QCOMPARE(link->sessions()[0].id, QStringLiteral("w"));
        QCOMPARE(link->sessions()[1].id, QStringLiteral("new"));
        QCOMPARE(link->sessions()[2].id, QStringLiteral("old"));
        QVERIFY(link->hasListed());
    }

    // Screens and activity are kept for sessions the service listed or the link asked for;
    // a frame naming any other id leaves nothing behind.
    void framesForUnknownSessionsKeepNothing()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"subscribe", "unsubscribe"});
        const auto screenOf = [](const char *id) {
            return parse(jq(QStringLiteral("{'type':'screen','sessionId':'%1','seq':1,'cols':80,'rows':1,'lines':['x'],"
                                           "'cursor':{'row':0,'col':0},'start':0,'epoch':1}")
                                .arg(QLatin1String(id))
                                .toUtf8()
                                .constData()));
        };
        const auto activityOf = [](const char *id) {
            return parse(jq(QStringLiteral("{'type':'activity','sessionId':'%1','full':true,'entries':[{'kind':'said','text':'hi',"
                                           "'at':'2026-01-01T10:00:00.000Z'}]}")
                                .arg(QLatin1String(id))
                                .toUtf8()
                                .constData()));
        };
        // Asked for though not listed: a wait for its screen.
        auto asked = start(link->screenNow(QStringLiteral("asked")));
        settle();
        m_service->push(QJsonArray {screenOf("ghost"), activityOf("ghost"), screenOf("asked"), screenOf("s1"), activityOf("s1")});
        QTRY_VERIFY(link->activity().count(QStringLiteral("s1")));
        QVERIFY(link->screens().count(QStringLiteral("s1")));
        QTRY_VERIFY(asked.done());
        QVERIFY(link->screens().count(QStringLiteral("asked")));
        QVERIFY(!link->screens().count(QStringLiteral("ghost")));
        QVERIFY(!link->activity().count(QStringLiteral("ghost")));
        QCOMPARE(link->activity().at(QStringLiteral("s1")).entries.size(), size_t(1));
    }

    void promptClosedMakesReceipt()
    {
        auto link = connectedLink({}, QJsonArray {sessionJson("s1")});
        QVERIFY(link);
        m_service->quiet({"prompt.answer"});
        m_service->push(typed("prompt", promptJson("s1", "p1")));
        QTRY_COMPARE(link->prompts().all.size(), size_t(1));
        QVERIFY(link->answer(link->prompts().all.front(), false));
        QVERIFY(link->answering().count(QStringLiteral("p1")));
        m_service->push(parse(jq("{'type':'prompt.closed','sessionId':'s1','promptId':'p1','reason':'answered'}")));
        QTRY_VERIFY(link->receipt());
        QCOMPARE(link->receipt()->text, QStringLiteral("Denied"));
        QVERIFY(link->answering().empty());
        QVERIFY(link->sent().empty());
        QVERIFY(link->prompts().all.empty());
        // A prompt that was never open makes no receipt.
        link->dismissReceipt(QStringLiteral("p1"));
        m_service->push(parse(jq("{'type':'prompt.closed','sessionId':'s1','promptId':'p9','reason':'elsewhere'}")));
        settle(200);
        QVERIFY(!link->receipt());
    }
};

QTEST_MAIN(TestLinkConnection)
#include "test_link_connection.moc"
