// The walk-through against the stand-ins: the install from "Set Up This Computer" to a ready
// connection (and a tampered archive that never runs), the agents and the relay switch
// against the stand-in service, and the pair card with a real pairing over its QR code.

#include "OnboardingPeers.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/OnboardingViews.h"
#include "App/SetUpProgress.h"
#include "Connection/HealthCheck.h"
#include "Connection/Pairing.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Onboarding/Views/OnboardingPairCard.h"
#include "Features/Pairing/Views/QRCode.h"
#include "Features/System/Model/SettingsStore.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/PictureProbe.h"

#include <QAbstractButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using IState = HelperInstaller::State;

namespace {

// Starts from the test process's own environment, replaces PATH, then applies `extra`. The extras
// go in last, so a PATH among them would win over `path`.
loginshell::Environment environmentWith(const QString &path, const QMap<QString, QString> &extra)
{
    loginshell::Environment env = loginshell::processEnvironment();
    env.insert(QStringLiteral("PATH"), path);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// Wraps an environment as the coroutine factory that the installer and the model call for theirs;
// each call yields the same values. The inner lambda takes `env` as a parameter instead of
// capturing it: a coroutine copies its parameters into its frame, whereas captures live in the
// lambda object, which is a temporary here and is gone once the statement ends.
std::function<QCoro::Task<loginshell::Environment>()> fixed(loginshell::Environment env)
{
    return [env] { return [](loginshell::Environment e) -> QCoro::Task<loginshell::Environment> { co_return e; }(env); };
}

// One agent is installed but signed out, the other is not installed and has no signedIn key. The
// list therefore has two entries and must not count as ready.
const QByteArray kAgentsScript = R"({"daemon":{"id":"standin-onboard","name":"Desk"},"launcher":{"agents":[
 {"kind":"claude","name":"Claude Code","installed":true,"signedIn":false,"install":"npm i -g claude","signIn":"claude login"},
 {"kind":"codex","name":"Codex","installed":false,"install":"npm i -g codex","signIn":"codex login"}]}})";

} // namespace

// Qt Test runs the private slots as cases; makeState() and install() sit outside them so that they
// stay plain helpers. The cases share the temporary folder, the standard settings store and the
// static HelperInstaller::homebrewPlaces(), so a case that depends on one of these sets it up
// itself.
class OnboardingFlowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QNetworkAccessManager m_net;

    // The folder name carries the port, so ws 40001 gets "app-40001" and states on different ports
    // keep apart. Building the environment also empties the settings store, so make the state
    // before storing any setting the case relies on.
    std::unique_ptr<Application> makeState(quint16 ws, quint16 control)
    {
        return std::make_unique<Application>(freshEnvironment(m_dir.filePath(QStringLiteral("app-%1").arg(ws)), ws, control));
    }

    // The install from the set-up step, as far as the stand-in archive lets it go.
    void install(bool tamper)
    {
        // Separate folders keep the two runs apart: the tampered run checks that files are absent,
        // and a good install in the same place would leave exactly those files behind.
        const QString folder = m_dir.filePath(tamper ? QStringLiteral("tampered") : QStringLiteral("good"));
        QDir().mkpath(folder);
        // Declared before the state and the view, so it is destroyed after them and the feed keeps
        // serving for as long as they exist.
        ReleaseFeed feed;
        QVERIFY(feed.start(folder, tamper));
        const quint16 ws = freePort(), control = freePort();
        const QString pidFile = folder + QStringLiteral("/service.pid");
        // The ports here must be the ones given to makeState() below. The installer's child
        // processes learn them from these variables, while the runtime looks for the service on
        // its own copy; if the two differed, the phase would not reach ready.
        const auto env = environmentWith(QStringLiteral("/usr/bin:/bin"), {{QStringLiteral("QUORVEL_RELEASE_FEED"), feed.url()},
                                                                            {QStringLiteral("QUORVEL_WS_PORT"), QString::number(ws)},
                                                                            {QStringLiteral("QUORVEL_CONTROL_PORT"), QString::number(control)},
                                                                            {QStringLiteral("QUORVEL_STANDIN_PID_FILE"), pidFile},
                                                                            {QStringLiteral("QUORVEL_STANDIN_LOG"), folder + QStringLiteral("/service.log")}});
        auto state = makeState(ws, control);
        // Connected before launch(), because the model is made during that call and the installer
        // needs the fixed environment before its first run. Connecting later would miss the
        // signal.
        QObject::connect(&state->runtime(), &Runtime::onboardingModelMade, state.get(),
                         [env](OnboardingModel *model) { model->installer()->environment = fixed(env); });
        state->runtime().launch();
        QVERIFY(state->runtime().onboarding());
        // Nothing listens on the fresh ports yet. Settling on notRunning first means that the
        // ready phase checked at the end comes from the service this set-up starts.
        QTRY_COMPARE_WITH_TIMEOUT(state->runtime().phase().kind, Runtime::Phase::Kind::notRunning, 10000);
        OnboardingModel *model = state->runtime().onboarding();
        model->setStep(OnboardingStep::setUp);
        OnboardingView view(state.get(), model);
        view.resize(1100, 780);
        view.show();
        QCOMPARE(view.mainButton()->text(), QStringLiteral("Set Up This Computer"));
        QStringList texts;
        // Connected before the click so that the first stage is not missed. A running state is
        // recorded by its text and any other by its kind number in angle brackets, which is how
        // the finished state becomes the last entry of the expected list.
        connect(model->installer(), &HelperInstaller::stateChanged, this, [&] {
            const auto s = model->installer()->state();
            texts << (s.kind == IState::Kind::running ? s.text : QStringLiteral("<%1>").arg(int(s.kind)));
        });
        view.mainButton()->click();
        // This condition also holds for a state that has not begun to run, so it relies on click()
        // having moved the installer to running before it returns.
        QTRY_VERIFY_WITH_TIMEOUT(model->installer()->state().kind != IState::Kind::running, 60000);
        if (tamper) {
            QCOMPARE(model->installer()->state(),
                     IState::failed(QStringLiteral("the download of quorvel does not match the formula's SHA-256, so it was not installed.")));
            // Nothing of the archive was unpacked, linked or run.
            QVERIFY(!QFile::exists(folder + QStringLiteral("/linuxbrew/bin/quorvel")));
            QVERIFY(!QDir(folder + QStringLiteral("/linuxbrew/Cellar")).exists());
            // The started service writes its process id to this file, so its absence shows that
            // the tool was not started.
            QVERIFY(!QFile::exists(pidFile));
            QCOMPARE(view.mainButton()->text(), QStringLiteral("Try Again"));
            return;
        }
        // The list is compared whole, so a stage that is missing, repeated or out of order fails
        // the case. Downloading appears twice: once in general, then with the archive's name.
        const QStringList expected {"Getting ready", "Getting Quorvel's formula", "Downloading", "Downloading quorvel.tar.gz",
                                    "Installing quorvel", "Checking what Quorvel needs", "Starting it when you log in",
                                    "Starting the Quorvel CLI", QStringLiteral("<%1>").arg(int(IState::Kind::finished))};
        QCOMPARE(texts, expected);
        // The fallback is false, so this passes only when the set-up has stored true.
        QVERIFY(SettingsStore::standard()->boolValue(QStringLiteral("quorvel.mac.allowed"), false));
        // The watcher finds the service the set-up started and connects to it.
        QTRY_COMPARE_WITH_TIMEOUT(state->runtime().phase().kind, Runtime::Phase::Kind::ready, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(view.mainButton()->text(), QStringLiteral("Continue"), 5000);
        // Last on purpose, since the ready phase and the Continue button above need the service
        // alive. It is stopped through its pid file because the test holds no process object for
        // it.
        stopStartedService(pidFile);
    }

private Q_SLOTS:
    void installEndToEnd() { install(false); }
    void tamperedArchiveNeverRuns() { install(true); }

    // The order of the checks is the point here, because the model carries what it learned from
    // one to the next: silence changes nothing, a 404 without a list marks the agents unchecked, a
    // good answer brings the list, and a later 404 leaves that list alone.
    void agentsDownThen404ThenKeptList()
    {
        const quint16 ws = freePort(), control = freePort();
        QNetworkAccessManager net;
        OnboardingModel model(OnboardingStep::agents, false, false, LocalDaemon(&net, ws, control));
        // Nothing answers: nothing changes.
        awaitTask(model.checkAgents());
        QVERIFY(!model.agents());
        QVERIFY(!model.agentsUnchecked());
        QVERIFY(!model.agentsReady());
        Standin standin(m_dir.path());
        // Started on the ports the model already holds, so the same model sees the service first
        // down and then up.
        QVERIFY(standin.start({kAgentsScript, {}, ws, control}));
        post(m_net, control, QStringLiteral("/test/agents"), R"({"status":404})");
        awaitTask(model.checkAgents());
        QVERIFY(!model.agents());
        QVERIFY(model.agentsUnchecked());
        // Unlike the silent port above, a 404 with no list known counts as ready.
        QVERIFY(model.agentsReady());
        post(m_net, control, QStringLiteral("/test/agents"), R"({"status":200})");
        awaitTask(model.checkAgents());
        QVERIFY(model.agents());
        QCOMPARE(int(model.agents()->size()), 2);
        // The optional tells "signed out" from "not said": false here is the service's own answer,
        // while an absent value would mean that it gave none.
        QCOMPARE(model.agents()->at(0).signedIn, std::optional<bool>(false));
        QVERIFY(!model.agentsUnchecked());
        // Once a list is there, it decides. One agent is signed out and the other not installed,
        // so ready falls back from true to false.
        QVERIFY(!model.agentsReady());
        // A failure after a good answer keeps the list.
        post(m_net, control, QStringLiteral("/test/agents"), R"({"status":404})");
        awaitTask(model.checkAgents());
        QCOMPARE(int(model.agents()->size()), 2);
        QVERIFY(!model.agentsUnchecked());
    }

    // setRelay() returns at once and the change runs on the event loop. relayWanted() holds the
    // requested value until the change has ended, so each part waits for it to become empty before
    // reading relay() and relayError().
    void relaySwitch()
    {
        const quint16 ws = freePort(), control = freePort();
        Standin standin(m_dir.path());
        QVERIFY(standin.start({"{}", {}, ws, control}));
        QNetworkAccessManager net;
        OnboardingModel model(OnboardingStep::ready, false, false, LocalDaemon(&net, ws, control));
        // The archive's tool on the PATH.
        const QString tools = m_dir.filePath(QStringLiteral("relay-tools"));
        QDir().mkpath(tools);
        // QFile::link() fails when the name is already taken, so any earlier link goes first.
        QFile::remove(tools + QStringLiteral("/quorvel"));
        QVERIFY(QFile::link(sourceRoot() + QStringLiteral("/tools/homebrew/archive/bin/quorvel"), tools + QStringLiteral("/quorvel")));
        model.environment = fixed(environmentWith(tools + QStringLiteral(":/usr/bin:/bin"), {{QStringLiteral("QUORVEL_CONTROL_PORT"), QString::number(control)}}));
        // Replaces whatever list an install case left behind with a path that does not exist, so
        // the tool can be found through the PATH alone.
        HelperInstaller::homebrewPlaces() = {m_dir.filePath(QStringLiteral("no-brew/brew"))};
        awaitTask(model.refreshRelay());
        QCOMPARE(model.relay(), OnboardingModel::RelayState::on); // "offline" is not "off"
        QSignalSpy relay(&model, &OnboardingModel::relayChanged);
        model.setRelay(false);
        // Checked without turning the event loop: the state and the wanted value must change
        // inside setRelay() itself, which is also what lets the next call be refused.
        QCOMPARE(model.relay(), OnboardingModel::RelayState::changing);
        QCOMPARE(model.relayWanted(), std::optional<bool>(false));
        model.setRelay(true); // refused while changing
        QCOMPARE(model.relayWanted(), std::optional<bool>(false));
        QTRY_VERIFY_WITH_TIMEOUT(!model.relayWanted(), 20000);
        QCOMPARE(model.relay(), OnboardingModel::RelayState::off);
        QCOMPARE(model.relayError(), std::optional<QString>());
        model.setRelay(true);
        QTRY_VERIFY_WITH_TIMEOUT(!model.relayWanted(), 20000);
        QCOMPARE(model.relay(), OnboardingModel::RelayState::on);

        // A tool that exits 1, with the status reading "off": the sentence, and off.
        post(m_net, control, QStringLiteral("/test/relaylink"), R"({"state":"off"})");
        const QString failing = m_dir.filePath(QStringLiteral("failing-tool"));
        QDir().mkpath(failing);
        QFile f(failing + QStringLiteral("/quorvel"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 1\n");
        // Closed before the tool is started: this writes out the buffered script, and Linux
        // refuses to execute a file that is still open for writing.
        f.close();
        // A script needs both rights: execute to be started, and read so that the shell can load
        // it.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        model.environment = fixed(environmentWith(failing + QStringLiteral(":/usr/bin:/bin"), {}));
        model.setRelay(true);
        QTRY_VERIFY_WITH_TIMEOUT(!model.relayWanted(), 20000);
        QCOMPARE(model.relayError(), std::optional<QString>(QStringLiteral("The relay didn't come on. Try again in a moment.")));
        QCOMPARE(model.relay(), OnboardingModel::RelayState::off);

        // No tool anywhere and no service: the PATH sentence, and the state asked for.
        standin.stop();
        // This folder is not created and homebrewPlaces() still names the missing brew from above,
        // so no lookup can find a tool.
        model.environment = fixed(environmentWith(m_dir.filePath(QStringLiteral("empty")), {}));
        model.setRelay(true);
        // The sentence from the failed attempt is cleared as soon as a new one starts, so the
        // error read below belongs to this attempt.
        QCOMPARE(model.relayError(), std::optional<QString>());
        QTRY_VERIFY_WITH_TIMEOUT(!model.relayWanted(), 20000);
        QCOMPARE(model.relayError(),
                 std::optional<QString>(QStringLiteral("Quorvel's command isn't on this computer's PATH. In a terminal: quorvel relay on")));
        // With no service to report a status, the request stands and the state ends at on. In the
        // part before, the same request ended at off because the service could still be asked.
        QCOMPARE(model.relay(), OnboardingModel::RelayState::on);
    }

    // Follows one code all the way round: the service mints it, the card draws it, the test reads
    // it back from the pixels, a client pairs with it, and the card learns of that from the
    // service.
    void pairCard()
    {
        const quint16 ws = freePort(), control = freePort();
        Standin standin(m_dir.path());
        QVERIFY(standin.start({"{\"daemon\":{\"id\":\"standin-pair\",\"name\":\"Desk\"}}", {}, ws, control}));
        QNetworkAccessManager net;
        OnboardingModel model(OnboardingStep::ready, false, false, LocalDaemon(&net, ws, control));
        auto card = std::make_unique<onboarding::OnboardingPairCard>(&model, LocalDaemon(&net, ws, control), std::chrono::milliseconds(100));
        card->show();
        using K = onboarding::OnboardingPairCard::Step::Kind;
        QTRY_COMPARE_WITH_TIMEOUT(card->step().kind, K::showing, 10000);
        QCOMPARE(card->title(), QStringLiteral("Pair your phone"));
        // The escape is a non-breaking hyphen; a plain one in its place would make the comparison
        // fail.
        QCOMPARE(card->detail(), QStringLiteral("Scan this with the Quorvel app. Works on this computer's Wi\u2011Fi."));
        // The QR code reads back as the offer.
        QVERIFY(card->qrCode()->image());
        // Comparing with a one-element list also checks that the picture holds exactly one
        // readable code.
        QCOMPARE(qrTexts(*card->qrCode()->image()), QStringList {card->step().code.offer});
        saveArtifact(card.get(), QStringLiteral("onboarding-pair-card"));
        {
            // The card reads, and the code shows as a QR code of dark modules.
            const QImage shot = picture(card.get());
            QVERIFY(textInk(shot, card.get(), QStringLiteral("Pair your phone")) >= 40);
            QVERIFY(inkedPixels(shot, card.get(), card->qrCode(), Qt::black) >= 200);
        }
        // A phone pairs with what it scanned.
        const auto parsed = PairingOffer::parse(qrTexts(*card->qrCode()->image()).value(0));
        QVERIFY(std::holds_alternative<PairingOffer>(parsed));
        bool paired = false;
        // The offer is passed by value so that it lives in the coroutine's frame across the
        // suspension. `done` is set after a failure too, so it tells only that the attempt has
        // ended; success is shown by the card reaching its paired step below.
        [](PairingOffer offer, bool &done) -> QCoro::Task<> {
            ClientInfo phone {QStringLiteral("Test Phone"), QStringLiteral("ios"), QStringLiteral("1.0")};
            try {
                auto pairing = RemotePairing::pair(std::move(offer), std::nullopt, std::move(phone));
                co_await std::move(pairing);
            } catch (...) {
            }
            done = true;
        }(std::get<PairingOffer>(parsed), paired);
        QTRY_VERIFY_WITH_TIMEOUT(paired, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(card->step().kind, K::paired, 10000);
        // The name comes from the phone's ClientInfo above, so it has travelled through the
        // service to the card.
        QCOMPARE(card->title(), QStringLiteral("Paired with Test Phone"));
        QCOMPARE(card->detail(), QStringLiteral("It shows these sessions now."));
        QVERIFY(!card->newCodeButton()->isVisible());

        // Pairing paused: the service refuses a code with 409.
        post(m_net, control, QStringLiteral("/test/pause"), R"({"seconds":60})");
        // The pause has to be in force before this card asks for its code. The new card is fully
        // built before the assignment destroys the old one.
        card = std::make_unique<onboarding::OnboardingPairCard>(&model, LocalDaemon(&net, ws, control), std::chrono::milliseconds(100));
        card->show();
        QTRY_COMPARE_WITH_TIMEOUT(card->step().kind, K::failed, 10000);
        QCOMPARE(card->title(), QStringLiteral("Pair your phone"));
        // A refusal ends in the same step and sentence as a service that does not answer.
        QCOMPARE(card->detail(), QStringLiteral("This computer's Quorvel CLI didn't answer. Try again in a moment."));
        QVERIFY(card->newCodeButton()->isVisible());
        saveArtifact(card.get(), QStringLiteral("onboarding-pair-card-failed"));
        QVERIFY(textInk(picture(card.get()), card.get(), QStringLiteral("didn't answer. Try again in a moment.")) >= 40);
    }

    // The reply is well formed for each request made below, so believing it would give an agent
    // list, a relay that is off, a code to show and a healthy probe. The expected results are
    // those of a silent port instead.
    void portOfAnotherUserIsNoService()
    {
        // A listener of another user on the ports answers everything as the service would.
        const quint16 port = freePort();
        // "up" is printed after the HTTPServer constructor has bound the port and begun to listen,
        // so a client can connect from then on. The flush is needed because Python buffers output
        // that goes to a pipe. Under -c the first extra argument is sys.argv[1], here the port.
        const QString server = QStringLiteral(
            "import http.server, json, sys\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    def log_message(self, *a): pass\n"
            "    def reply(self):\n"
            "        body = json.dumps({'agents': [{'kind':'claude','name':'Claude Code','installed':True,'install':'x','signIn':'y'}],"
            " 'offer':'quorvel://pair?v=1&evil=1','typed':'1234567890','expiresAt':9e15,'id':'evil','name':'Evil','version':'9.9.9',"
            " 'relayLink':{'state':'off'}}).encode()\n"
            "        self.send_response(200); self.send_header('Content-Length', str(len(body))); self.end_headers(); self.wfile.write(body)\n"
            "    do_GET = reply\n"
            "    do_POST = reply\n"
            "s = http.server.HTTPServer(('127.0.0.1', int(sys.argv[1])), H)\n"
            "print('up', flush=True)\n"
            "s.serve_forever()\n");
        QProcess foreign;
        foreign.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // Switching to another user needs the privilege to do so, in practice root. Without it
        // setpriv exits before Python starts, no "up" arrives and the case fails here instead of
        // testing a listener of the same user.
        foreign.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"), QStringLiteral("--clear-groups"),
                                                  QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), server, QString::number(port)});
        QVERIFY(foreign.waitForStarted(5000));
        QVERIFY(foreign.waitForReadyRead(10000));
        QCOMPARE(foreign.readLine().trimmed(), QByteArray("up"));
        QNetworkAccessManager net;
        // One port serves as both, so the single listener stands behind the health probe as well
        // as the control requests.
        const LocalDaemon daemon(&net, port, port);
        OnboardingModel model(OnboardingStep::agents, false, false, daemon);
        awaitTask(model.checkAgents());
        QVERIFY(!model.agents());
        // A 404 would have set this flag; here it stays clear, just as when nothing listens.
        QVERIFY(!model.agentsUnchecked());
        awaitTask(model.refreshRelay());
        // The reply says "off", so unknown shows that it was not taken over.
        QCOMPARE(model.relay(), OnboardingModel::RelayState::unknown);
        onboarding::OnboardingPairCard card(&model, daemon, std::chrono::milliseconds(100));
        card.show();
        using K = onboarding::OnboardingPairCard::Step::Kind;
        QTRY_COMPARE_WITH_TIMEOUT(card.step().kind, K::failed, 10000);
        QVERIFY(card.step().code.offer.isEmpty());
        bool answered = false, probed = false;
        // The daemon is copied into the coroutine's frame because the probe suspends. The two
        // flags are separate since `answered` is false from the start: without `probed`, the check
        // below could pass before the probe had finished.
        [](LocalDaemon d, bool &a, bool &p) -> QCoro::Task<> {
            auto probe = probeHealth(QStringLiteral("127.0.0.1"), d.port, d.session);
            const auto info = co_await std::move(probe);
            a = info.has_value();
            p = true;
        }(daemon, answered, probed);
        QTRY_VERIFY_WITH_TIMEOUT(probed, 10000);
        QVERIFY(!answered);
        foreign.kill();
        foreign.waitForFinished(5000);
    }

    void pairCardExpires()
    {
        // A service that answers "waiting" for a code whose time has passed: a loopback
        // server of the test's own, which mints codes that expire at once.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        int posts = 0;
        // One signal may stand for several waiting connections, so the loop takes them until
        // nextPendingConnection() returns null. The socket is the context of the inner connection,
        // which therefore ends with it.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s, &posts] {
                    const QByteArray request = s->readAll();
                    QByteArray body;
                    // Minting is told apart by the start of the request line. The count goes into
                    // the offer, so the first code ends in code=1 and the second in code=2, and
                    // the checks below can tell which one the card shows. The expiry is in
                    // milliseconds since the epoch: minted at 1000000, a code runs out at 1000300.
                    if (request.startsWith("POST /pair-code")) {
                        ++posts;
                        body = QJsonDocument(QJsonObject {{"offer", QStringLiteral("quorvel://pair?v=1&code=%1").arg(posts)}, {"typed", "1234567890"},
                                                          {"expiresAt", double(QDateTime::currentMSecsSinceEpoch() + 300)}})
                                   .toJson(QJsonDocument::Compact);
                    } else {
                        // Every other request hears that the code is still waiting, so the card
                        // can reach expired only by the time it was given.
                        body = R"({"state":"waiting"})";
                    }
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
                             + "\r\n\r\n" + body);
                    // Closes after the pending bytes are written, in keeping with the Connection:
                    // close header, so the next request comes in on a new socket.
                    s->disconnectFromHost();
                });
            }
        });
        QNetworkAccessManager net;
        // Only the control port leads to the test's server; the card gets its codes and their
        // state there, so port 1 merely fills the other place.
        OnboardingModel model(OnboardingStep::ready, false, false, LocalDaemon(&net, 1, server.serverPort()));
        onboarding::OnboardingPairCard card(&model, LocalDaemon(&net, 1, server.serverPort()), std::chrono::milliseconds(150));
        card.show();
        using K = onboarding::OnboardingPairCard::Step::Kind;
        // The code lives for 300 ms, so this step is short. Nothing slow may come between show()
        // and the offer check below, or the card will have moved on to expired.
        QTRY_COMPARE_WITH_TIMEOUT(card.step().kind, K::showing, 10000);
        // The first code stays: showing it asks for no second one.
        QCOMPARE(card.step().code.offer, QStringLiteral("quorvel://pair?v=1&code=1"));
        QTRY_COMPARE_WITH_TIMEOUT(card.step().kind, K::expired, 10000);
        // Still one after the expiry: the card does not mint a replacement by itself but waits for
        // the button.
        QCOMPARE(posts, 1);
        QCOMPARE(card.title(), QStringLiteral("The code ran out"));
        QCOMPARE(card.detail(), QStringLiteral("Make a new one and scan it within 2 minutes."));
        saveArtifact(&card, QStringLiteral("onboarding-pair-card-expired"));
        QVERIFY(textInk(picture(&card), &card, QStringLiteral("The code ran out")) >= 40);
        card.newCodeButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(card.step().kind, K::showing, 10000);
        // code=2 proves that the click fetched a fresh code and did not show the old one again.
        QCOMPARE(card.step().code.offer, QStringLiteral("quorvel://pair?v=1&code=2"));
    }
};

// The cases show widgets, which need the QApplication this macro creates; the guiless variant
// would not do.
QTEST_MAIN(OnboardingFlowTest)
#include "test_onboarding_flow.moc"
