// The launcher's model against the stand-in over a real WebSocket: one listing per folder
// part, a stale answer dropped, nearby places asked once (again only after a failed answer),
// the joined session's highlight, the agent from the highlight, the set-up rules from the
// agents answer, a created session recorded, and a failure cleared by typing.

#include "LauncherPeers.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Features/System/Model/SettingsStore.h"
#include "TestSupport.h"

#include <QNetworkAccessManager>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

class TestLauncherModel : public QObject {
    Q_OBJECT

    // First, so that it goes last: the stores below write their files as they go.
    QTemporaryDir m_dir;
    // Members go in reverse order, so the store goes before its settings, and the link before the
    // service it is connected to.
    std::unique_ptr<LauncherService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<RecentFolderStore> m_store;
    QNetworkAccessManager m_network;
    ManualClock m_clock;
    int m_count = 0;

    // Starts everything afresh for a test: service, link, settings and store. The folders have to
    // be made before the link can ask for them. On false there may be no link, so callers check
    // the result before they build a model.
    bool connect(const QJsonObject &launcher = {}, const QJsonArray &sessions = {}, const QStringList &folders = {})
    {
        // The old link goes before the service it talks to is replaced, so it doesn't see its peer
        // vanish.
        m_link.reset();
        m_service = std::make_unique<LauncherService>();
        m_service->makeFolders(folders);
        if (!m_service->start(launcher, sessions))
            return false;
        m_link = connectLink(*m_service, &m_clock);
        if (!m_link)
            return false;
        // A new file for each call, so folders recorded by one test don't show up in the next.
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("s%1.conf").arg(++m_count)));
        m_store = std::make_unique<RecentFolderStore>(m_settings.get());
        return true;
    }

    // The model gets plain pointers to the link and the store, so it must be gone before connect
    // is called again. Without a daemon it has no control interface to ask about agents.
    std::unique_ptr<FolderLauncherModel> model(std::optional<Session> joining = std::nullopt, bool withDaemon = false)
    {
        std::optional<LocalDaemon> daemon;
        if (withDaemon)
            daemon = LocalDaemon(&m_network, m_service->standin().wsPort(), m_service->standin().controlPort());
        return std::make_unique<FolderLauncherModel>(m_link.get(), m_store.get(), std::move(joining), daemon);
    }

private slots:
    void oneListingPerFolderPart()
    {
        QVERIFY(connect({}, {}, {"code/app", "code/web", "notes"}));
        auto m = model();
        // Splits into the folder "~" and the beginning "co", and only the folder is asked for.
        m->setQuery(QStringLiteral("~/co"));
        QTRY_VERIFY(m->listing().has_value());
        QCOMPARE(m->listing()->folders, (std::vector<QString> {"code", "notes"}));
        m->setQuery(QStringLiteral("~/cod"));
        m->setQuery(QStringLiteral("~/code"));
        // Gives an unwanted second request time to arrive. The folder part is "~" for all three
        // texts, so one request has to do; the narrowing happens in the model.
        settle(100);
        QCOMPARE(m_service->receivedPaths(), (QStringList {"~"}));
        QCOMPARE(m->choices().size(), size_t(1));
        // The slash makes ~/code the folder part, which needs a listing of its own.
        m->setQuery(QStringLiteral("~/code/"));
        QTRY_COMPARE(m->listing()->path, QStringLiteral("~/code"));
        QCOMPARE(m->choices().size(), size_t(3)); // this folder, app, web
        m->setQuery(QStringLiteral("~/nowhere/"));
        QTRY_COMPARE(m->listing()->path, QStringLiteral("~/nowhere"));
        // A folder that doesn't exist still gets an answer, marked as missing, so it can be told
        // apart from one that is still awaited.
        QVERIFY(m->listing()->isMissing());
        // A search word clears the listing at once; blanks load nothing.
        m->setQuery(QStringLiteral("app"));
        QVERIFY(!m->listing());
        // Clears the requests so far, so that the last check sees only what the blanks might
        // cause.
        m_service->forget();
        m->setQuery(QStringLiteral("   "));
        settle(100);
        QVERIFY(m_service->receivedPaths().isEmpty());
    }

    void staleAnswerIsDropped()
    {
        QVERIFY(connect({}, {}, {"a/b"}));
        auto m = model();
        // The service now leaves both requests open, and the test itself decides when each answer
        // comes.
        m_service->quiet({"folders"});
        m->setQuery(QStringLiteral("~/a"));
        QTRY_COMPARE(m_service->receivedPaths(), (QStringList {"~"}));
        m->setQuery(QStringLiteral("~/a/"));
        QTRY_COMPARE(m_service->receivedPaths(), (QStringList {"~", "~/a"}));
        // The answer to the first query arrives when the text already asks for ~/a. Taking it
        // would show the contents of the wrong folder.
        m_service->push(QJsonObject {{"type", "folders"}, {"path", "~"}, {"folders", QJsonArray {"a"}}});
        settle(150);
        QVERIFY(!m->listing());
        // The path now fits the current query, so this one is taken; the model had not stopped
        // listening after dropping the other.
        m_service->push(QJsonObject {{"type", "folders"}, {"path", "~/a"}, {"folders", QJsonArray {"b"}}});
        QTRY_VERIFY(m->listing().has_value());
        QCOMPARE(m->listing()->path, QStringLiteral("~/a"));
    }

    void nearbyAskedOnceAndAfterFailure()
    {
        QVERIFY(connect({}, {}, {"code/app", "docs"}));
        // The recorded folder makes its parent ~/code a nearby place. Together with "~" that gives
        // the two places expected below.
        m_store->record(QStringLiteral("~/code/app"), m_link->id());
        auto m = model();
        m->setQuery(QStringLiteral("ap"));
        QTRY_COMPARE(m->nearby().size(), size_t(2));
        QTRY_VERIFY(!m->nearby().at(QStringLiteral("~")).isMissing());
        m->setQuery(QStringLiteral("app"));
        m->setQuery(QStringLiteral("do"));
        settle(100);
        QStringList asked = m_service->receivedPaths();
        // Both places are asked for by the same search word, and the order of the two requests
        // doesn't matter here.
        asked.sort();
        QCOMPARE(asked, (QStringList {"~", "~/code"}));
        const auto sections = m->sections();
        QCOMPARE(sections.back().title, QStringLiteral("More folders"));
        // "docs" comes from the listing fetched for the first word; searching for "do" sent no new
        // request.
        QCOMPARE(sections.back().choices.front().path, QStringLiteral("~/docs"));

        // A place whose answer never came is asked again at the next search word.
        m_store->record(QStringLiteral("~/other/x"), m_link->id());
        // After this, a request can only come from the new place: "~" and "~/code" have their
        // answers and are not asked again.
        m_service->forget();
        m_service->quiet({"folders"});
        m->setQuery(QStringLiteral("x"));
        QTRY_COMPARE(m_service->receivedPaths(), (QStringList {"~/other"}));
        m->setQuery(QStringLiteral("xy"));
        settle(50);
        // While the first request is open, another search word doesn't repeat it.
        QCOMPARE(m_service->receivedPaths().size(), 1);
        m_clock.advance(9s); // the link gives up on it
        // Giving up takes the place off the map, and that is what lets the next search word ask
        // for it again.
        QTRY_VERIFY(!m->nearby().count(QStringLiteral("~/other")));
        m->setQuery(QStringLiteral("xyz"));
        QTRY_COMPARE(m_service->receivedPaths(), (QStringList {"~/other", "~/other"}));
    }

    void joinedSessionHighlightAndAgent()
    {
        const QString home = QDir::homePath();
        // qv-proj is older than qv-other, so the order by time puts ~/proj last among the rows.
        // Its folder is given in full with a trailing slash, but the model shows it as ~/proj.
        QVERIFY(connect({}, QJsonArray {sessionRecord("qv-proj", home + "/proj/", "codex", "idle", "2026-01-02T10:00:00Z"),
                                        sessionRecord("qv-other", "/srv/other", "shell", "idle", "2026-01-03T10:00:00Z")}));
        QTRY_COMPARE(m_link->sessions().size(), size_t(2));
        m_store->setPinned(true, QStringLiteral("/srv/pinned"), m_link->id());
        auto plain = model();
        // Without a joined session the first row leads: the pinned folder, agent claude there.
        QCOMPARE(plain->highlighted()->path, QStringLiteral("/srv/pinned"));
        QCOMPARE(plain->agent().rawValue, QStringLiteral("claude"));
        // Moving past the end stops at the last row, and moving back by 100 stops at the first;
        // the highlight doesn't wrap around.
        plain->moveHighlight(100);
        QCOMPARE(plain->highlighted()->path, QStringLiteral("~/proj"));
        // The agent follows the highlight: the session in ~/proj ran codex, while the pinned
        // folder has no session and gives claude.
        QCOMPARE(plain->agent().rawValue, QStringLiteral("codex"));
        plain->moveHighlight(-100);
        QCOMPARE(plain->highlighted()->path, QStringLiteral("/srv/pinned"));
        // An agent picked by hand wins over the one the folder suggests.
        plain->setPickedAgent(AgentKind::shell());
        QCOMPARE(plain->agent().rawValue, QStringLiteral("shell"));

        auto joined = model(m_link->session(QStringLiteral("qv-proj")));
        // The folder of the joined session moves to the front of the recent ones, ahead of the
        // newer /srv/other, and takes the highlight from the pinned row.
        QCOMPARE(joined->places().recent.front(), QStringLiteral("~/proj"));
        QCOMPARE(joined->highlighted()->path, QStringLiteral("~/proj"));
        QCOMPARE(joined->agent().rawValue, QStringLiteral("codex"));
        // "qv-proj" is the joined session itself, so a second one in the same folder gets the next
        // number.
        QCOMPARE(joined->sessionName(), QStringLiteral("proj-2"));
    }

    void setupRules()
    {
        // One agent for each case: claude isn't installed, codex is installed but signed out, and
        // shell is installed with its sign-in unknown.
        QVERIFY(connect({{"agents", QJsonArray {agentSetup("claude", "Claude Code", false, std::nullopt),
                                                agentSetup("codex", "Codex", true, false), agentSetup("shell", "Shell", true, std::nullopt)}}}));
        // A known folder gives the model a row to highlight, without which there would be nothing
        // to create a session in.
        m_store->record(QStringLiteral("~/app"), m_link->id());
        auto m = model(std::nullopt, true);
        auto remote = model(); // no control interface: nothing is ever pending
        QVERIFY(!remote->pendingSetup());
        QVERIFY(remote->canCreate());
        auto load = run(m->loadSetup());
        QTRY_VERIFY(*load);
        // No agent was picked and ~/app has no session, so the rules are applied to claude.
        QCOMPARE(m->pendingSetup()->kind, QStringLiteral("claude"));
        QCOMPARE(m->problem(), QStringLiteral("Claude Code isn\u2019t installed on this computer."));
        QVERIFY(!m->canCreate());
        QCOMPARE(m->fallbackAgent()->rawValue, QStringLiteral("shell")); // codex is signed out
        m->setPickedAgent(AgentKind::codex());
        QCOMPARE(m->problem(), QStringLiteral("Codex isn\u2019t signed in on this computer."));
        m->setPickedAgent(AgentKind::shell()); // installed, sign-in unknown: no block
        QVERIFY(!m->pendingSetup());
        QVERIFY(m->canCreate());
        // A failed agents answer leaves the set-up as it was.
        m_service->standin().kill();
        m->setPickedAgent(AgentKind::claude());
        auto failed = run(m->loadSetup());
        // The service is gone, and the request may take longer to fail than the five seconds
        // QTRY_VERIFY normally waits.
        QTRY_VERIFY_WITH_TIMEOUT(*failed, 25000);
        // Had the failed answer wiped the set-up, nothing would be pending and the missing agent
        // could be started.
        QCOMPARE(m->pendingSetup()->kind, QStringLiteral("claude"));
    }

    void createRecordsAndFailureClearsOnTyping()
    {
        // A gone session keeps its id at the service, which then refuses the name.
        QVERIFY(connect({}, QJsonArray {sessionRecord("qv-busy", "/srv/busy", "claude", "gone")}, {"app"}));
        QTRY_COMPARE(m_link->sessions().size(), size_t(1));
        auto m = model();
        m->setQuery(QStringLiteral("~/app"));
        QTRY_COMPARE(m->choices().size(), size_t(1));
        // One row is there at once, before the event loop has delivered the listing, so it is the
        // typed path standing in for it.
        QCOMPARE(m->highlighted()->kind, FolderChoice::Kind::typed);
        m->setQuery(QStringLiteral("~/"));
        QTRY_COMPARE(m->choices().size(), size_t(2));
        // The first row is "~" itself, the second the folder inside it.
        m->moveHighlight(1);
        QCOMPARE(m->highlighted()->path, QStringLiteral("~/app"));
        auto first = start(m->create());
        auto second = start(m->create()); // one in flight: refused at once
        QTRY_VERIFY(second.done());
        // The refused call returns no id and leaves the first one alone, which goes on to finish.
        // The count of session.create frames below confirms that one request went out.
        QCOMPARE(*second, std::nullopt);
        QTRY_VERIFY(first.done());
        QCOMPARE(*first, std::optional<QString>(QStringLiteral("qv-app")));
        // The folder is recorded under the link's id once the session exists.
        QCOMPARE(m_store->recent(m_link->id()), (QStringList {"~/app"}));
        QCOMPARE(m_service->received(QStringLiteral("session.create")).size(), 1);
        const QJsonObject sent = m_service->received(QStringLiteral("session.create")).first().toObject();
        QCOMPARE(sent.value("cwd").toString(), QStringLiteral("~/app"));
        QCOMPARE(sent.value("agent").toString(), QStringLiteral("claude"));

        // The launcher's own checks let this name through; the refusal comes from the service and
        // is kept as the failure.
        m->setQuery(QStringLiteral("/srv/busy"));
        QCOMPARE(m->highlighted()->kind, FolderChoice::Kind::typed);
        auto refused = start(m->create());
        QTRY_VERIFY(refused.done());
        QCOMPARE(*refused, std::nullopt);
        QVERIFY(m->failure().has_value());
        QCOMPARE(m->problem(), m->failure());
        QVERIFY(m->canCreate()); // a standing failure does not block
        m->setPickedAgent(AgentKind::codex());
        // Picking another agent leaves the message standing; a change of the text is what clears
        // it.
        QVERIFY(m->failure().has_value());
        // The added slash still means the same folder, but any edit of the text is enough.
        m->setQuery(QStringLiteral("/srv/busy/"));
        QVERIFY(!m->failure());
    }

    // A folder whose last piece is longer than 40 characters starts under a name that fits.
    void longFolderStarts()
    {
        const QString longName = QString(45, u'l');
        QVERIFY(connect({}, {}, {longName}));
        auto m = model();
        m->setQuery(QStringLiteral("~/") + longName);
        // The name of 45 letters would break the limit if used as it is. The model checks the
        // shortened name, so no problem shows and the session can be created.
        QCOMPARE(m->problem(), std::nullopt);
        QVERIFY(m->canCreate());
        auto made = start(m->create());
        QTRY_VERIFY(made.done());
        // The limit applies to the name without its prefix: 40 letters plus "qv-" make an id of 43
        // characters.
        QCOMPARE(*made, std::optional<QString>(QStringLiteral("qv-") + QString(40, u'l')));
    }
};

QTEST_MAIN(TestLauncherModel)
#include "test_launcher_model.moc"
