// A long run of the assembled application under steady load, offscreen: four computers' services
// (this computer's and three paired ones, 50 sessions each, 200 in all), four shell sessions on
// this computer flooding their terminals in a group of four panes, a prompt to some session every
// few seconds, this computer's service stopped and started again every five minutes, and a paired
// computer's link dropped (its service closes every socket) every five minutes, half-way between.
//
// What it reports:
//   memory   the application's PSS and RSS each half minute; growth = the mean of the last
//            minute minus the mean of the sixth minute (the first five are the warm-up)
//   prompts  every prompt carries a text of its own; the services list every frame they were
//            sent (/test/received, fetched before each stop): lost = never received, twice =
//            received more than once, for prompts and for frames of every kind the soak counts
//   reconnections  from a stop or a drop to the link connected again with all its sessions
//            listed, and to the sidebar showing this computer's rows again
//
//   bench_soak [--minutes M] [--period S]      (30 minutes; a stop and a drop every 300 s)

#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ApplicationParts.h"
#include "App/ComputersController.h"
#include "App/MainWindow.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"
#include "Link/MacLink.h"
#include "bench/support/AppBench.h"
#include "bench/support/ShellTerminals.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <csignal>
#include <sys/prctl.h>

namespace {

using quorvel::bench::idleFor;

constexpr int sessionsPerComputer = 50;
constexpr int pairedComputers = 3;
const QStringList floods{QStringLiteral("f0"), QStringLiteral("f1"), QStringLiteral("f2"), QStringLiteral("f3")};

QByteArray script(const QString &prefix, const QJsonObject &daemon, const QJsonArray &tokens, bool withShells, const QString &cwd)
{
    QJsonArray groups;
    for (int g = 0; g < 10; ++g)
        groups.append(QStringLiteral("%1group-%2").arg(prefix).arg(g));
    QJsonArray sessions;
    for (int i = 0; i < sessionsPerComputer; ++i) {
        const bool shell = withShells && i < floods.size();
        const QString id = shell ? floods[i] : QStringLiteral("%1s%2").arg(prefix).arg(i);
        // The four shells make the first group; the rest fill the others.
        const int group = shell ? 0 : 1 + i % 9;
        const bool works = !shell && i % 10 == 5;
        QJsonObject s{{"id", id}, {"name", id}, {"agent", shell ? "shell" : "claude"}, {"cwd", cwd}, {"status", works ? "working" : "idle"},
                      {"statusSince", "now-3m"}, {"lastLine", works ? "Running the tests…" : "Done."}, {"createdAt", "now-2h"},
                      {"group", QStringLiteral("%1group-%2").arg(prefix).arg(group)}, {"order", i}};
        QJsonArray activity;
        for (int e = 0; e < 10; ++e)
            activity.append(QJsonObject{{"kind", e % 2 == 0 ? "asked" : "said"}, {"text", QStringLiteral("Step %1.").arg(e)},
                                        {"at", QStringLiteral("now-%1m").arg(60 - e)}});
        sessions.append(QJsonObject{{"session", s}, {"activity", activity}});
    }
    return QJsonDocument(QJsonObject{{"daemon", daemon}, {"tokens", tokens}, {"groups", groups}, {"sessions", sessions}})
        .toJson(QJsonDocument::Compact);
}

double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

// This computer's service, which the soak stops and starts again on the same ports.
class LocalService {
public:
    QString program, scriptPath, stateDir;
    quint16 ws = 0, control = 0;
    std::unique_ptr<QProcess> process;

    bool start()
    {
        process = std::make_unique<QProcess>();
        process->setProgram(program);
        process->setArguments({QStringLiteral("--ws-port"), QString::number(ws), QStringLiteral("--control-port"), QString::number(control),
                               QStringLiteral("--script"), scriptPath, QStringLiteral("--state-dir"), stateDir});
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A soak that crashes takes its stand-in with it, rather than leaving it running.
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process->start();
        return process->waitForStarted(5000) && process->waitForReadyRead(10000);
    }
    void stop()
    {
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        process.reset();
    }
};

} // namespace

int main(int argc, char **argv)
{
    double minutes = 30;
    double periodSeconds = 300;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--minutes") == 0)
            minutes = std::max(1.0, atof(argv[i + 1]));
        else if (qstrcmp(argv[i], "--period") == 0)
            periodSeconds = std::max(20.0, atof(argv[i + 1]));
    }

    QTemporaryDir home;
    qputenv("QUORVEL_STANDIN", QUORVEL_STANDIN_PATH);
    std::unique_ptr<quorvel::test::WindowManager> desktop;
    if (!quorvel::bench::usePrivateDesktop(home.path(), QStringLiteral("offscreen"), &desktop))
        return 1;
    const quorvel::bench::PrivateSessionBus sessionBus;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    LocalService local;
    local.program = QStringLiteral(QUORVEL_STANDIN_PATH);
    local.scriptPath = home.path() + QStringLiteral("/sessions.json");
    local.stateDir = home.path() + QStringLiteral("/standin");
    local.ws = quorvel::bench::freePort();
    local.control = quorvel::bench::freePort();
    {
        QFile f(local.scriptPath);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(script({}, QJsonObject{{"name", "Stand-in"}}, QJsonArray(), true, home.path())) < 0)
            return 1;
    }
    if (!local.start()) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }
    std::vector<std::unique_ptr<quorvel::test::Standin>> others;
    for (int i = 0; i < pairedComputers; ++i) {
        const QString folder = home.path() + QStringLiteral("/computer-%1").arg(i);
        QDir().mkpath(folder);
        auto other = std::make_unique<quorvel::test::Standin>(folder);
        quorvel::test::Standin::Setup setup;
        setup.script = script(QStringLiteral("c%1-").arg(i),
                              QJsonObject{{"id", QStringLiteral("computer-%1").arg(i)}, {"name", QStringLiteral("Computer %1").arg(i)}},
                              QJsonArray{QStringLiteral("dev-token")}, false, home.path());
        if (!other->start(setup)) {
            std::fprintf(stderr, "a paired computer's stand-in did not start\n");
            return 1;
        }
        others.push_back(std::move(other));
    }

    const quorvel::Application::Environment environment = quorvel::bench::consentedEnvironment(local.ws, local.control);
    quorvel::sessionViewMode::write(quorvel::SessionViewMode::terminal);
    quorvel::installApplicationParts();
    auto state = std::make_unique<quorvel::Application>(environment);
    auto app = std::make_unique<quorvel::AppWindows>(state.get());
    quorvel::MainWindow *window = app->mainWindow();
    window->resize(1400, 900);
    window->show();
    app->launch();

    auto localReady = [&] {
        quorvel::MacLink *link = state->links().localLink();
        return state->runtime().phase().isReady() && link && link->isConnected() && link->sessions().size() == size_t(sessionsPerComputer);
    };
    auto remote = [&](int i) { return state->computers()->remoteLink(QStringLiteral("computer-%1").arg(i)); };
    auto remoteReady = [&](int i) {
        quorvel::MacLink *link = remote(i);
        return link && link->isConnected() && link->sessions().size() == size_t(sessionsPerComputer);
    };
    auto rowsShown = [&] {
        for (auto *row : window->findChildren<quorvel::SidebarRowButton *>())
            if (row->isVisible() && floods.contains(row->session().id))
                return true;
        return false;
    };
    if (!QTest::qWaitFor(localReady, 30000)) {
        std::fprintf(stderr, "the application did not get ready\n");
        return 1;
    }
    const QString here = state->links().localLink()->id();
    for (int i = 0; i < pairedComputers; ++i)
        state->computers()->addComputer(others[size_t(i)]->record(QStringLiteral("computer-%1").arg(i), QStringLiteral("Computer %1").arg(i)));
    if (!QTest::qWaitFor([&] { return remoteReady(0) && remoteReady(1) && remoteReady(2); }, 30000)) {
        std::fprintf(stderr, "the paired computers did not connect\n");
        return 1;
    }
    state->computers()->showComputer(here);

    auto terminalOf = [&](const QString &id) { return quorvel::bench::shownTerminal(window, id); };
    auto prompted = [&](const QString &id) { return quorvel::bench::showsPrompt(window, id); };
    // The four floods, started again in the new shells after each start of the service.
    auto startFloods = [&] {
        state->selection().select(floods.front());
        if (!QTest::qWaitFor([&] { return std::all_of(floods.begin(), floods.end(), prompted); }, 30000)) {
            std::fprintf(stderr, "# the shells did not show their prompts\n");
            return;
        }
        for (const QString &id : floods)
            terminalOf(id)->sendText(QStringLiteral("seq 1 2000000000\r"));
    };
    startFloods();

    // Every prompt's text, and how often the services received each.
    std::map<QString, int> received;
    std::vector<QString> sentTexts;
    auto tally = [&](quint16 control) {
        const QJsonArray frames = quorvel::test::controlRequest(control, "GET", QStringLiteral("/test/received")).body.value("frames").toArray();
        for (const QJsonValue &v : frames) {
            const QJsonObject f = v.toObject();
            if (f.value("type").toString() == QLatin1String("input") && f.value("text").toString().startsWith(QLatin1String("soak prompt ")))
                ++received[f.value("text").toString()];
        }
        quorvel::test::controlRequest(control, "POST", QStringLiteral("/test/forget"));
    };

    std::mt19937 random(7);
    const qint64 runMs = qint64(minutes * 60000);
    const qint64 period = qint64(periodSeconds * 1000);
    QElapsedTimer clock;
    clock.start();
    const double cpu0 = quorvel::bench::cpuSeconds();
    std::vector<std::pair<double, std::pair<double, double>>> memory; // minute, (PSS, RSS)
    std::vector<double> localBack, localRows, pairedBack;
    qint64 nextPrompt = 3000, nextSample = 0, nextRestart = period, nextDrop = period / 2;
    int prompts = 0;
    bool serviceDown = false;
    while (clock.elapsed() < runMs) {
        const qint64 now = clock.elapsed();
        if (now >= nextSample) {
            memory.push_back({double(now) / 60000.0, {quorvel::bench::pssMiB(), quorvel::bench::rssMiB()}});
            std::printf("# %6.2f min  PSS %7.1f  RSS %7.1f MiB\n", double(now) / 60000.0, quorvel::bench::pssMiB(), quorvel::bench::rssMiB());
            std::fflush(stdout);
            nextSample += 30000;
        }
        if (now >= nextPrompt && !serviceDown) {
            // A prompt to one of the idle sessions of one of the four computers.
            const int computer = int(random() % 4);
            quorvel::MacLink *link = computer == 0 ? state->links().localLink() : remote(computer - 1);
            const QString prefix = computer == 0 ? QString() : QStringLiteral("c%1-").arg(computer - 1);
            const QString id = QStringLiteral("%1s%2").arg(prefix).arg(10 + int(random() % 40));
            const QString text = QStringLiteral("soak prompt %1").arg(++prompts);
            if (link && link->enqueue(id, text)) {
                sentTexts.push_back(text);
            } else {
                std::printf("# prompt %d refused for %s\n", prompts, qPrintable(id));
            }
            nextPrompt = now + 2000 + qint64(random() % 3000);
        }
        if (now >= nextRestart) {
            // What the service received and sent so far, then it stops; it starts again 5 s later.
            const qint64 sent = qint64(quorvel::test::controlRequest(local.control, "GET", QStringLiteral("/test/term"))
                                           .body.value("sentBytes").toDouble());
            std::printf("# service sent %.1f MB of terminal output since it started\n", double(sent) / 1e6);
            tally(local.control);
            local.stop();
            serviceDown = true;
            idleFor(5000);
            if (!local.start()) {
                std::fprintf(stderr, "the stand-in did not start again\n");
                break;
            }
            // From the moment the service listens again.
            QElapsedTimer back;
            back.start();
            const bool up = QTest::qWaitFor(localReady, 30000);
            localBack.push_back(up ? double(back.elapsed()) / 1000.0 : -1);
            const bool rows = QTest::qWaitFor(rowsShown, 10000);
            localRows.push_back(rows ? double(back.elapsed()) / 1000.0 : -1);
            std::printf("# service back: link %.2f s, rows %.2f s\n", localBack.back(), localRows.back());
            serviceDown = false;
            startFloods();
            nextRestart += period;
        }
        if (now >= nextDrop) {
            QElapsedTimer back;
            back.start();
            others[0]->control("POST", QStringLiteral("/test/drop"));
            // Seen dropped first, then back with its sessions.
            QTest::qWaitFor([&] { return !remoteReady(0); }, 3000);
            const bool up = QTest::qWaitFor([&] { return remoteReady(0); }, 30000);
            pairedBack.push_back(up ? double(back.elapsed()) / 1000.0 : -1);
            std::printf("# paired link back: %.2f s\n", pairedBack.back());
            nextDrop += period;
        }
        idleFor(200);
    }
    const double elapsedMin = double(clock.elapsed()) / 60000.0;
    const double cpu = (quorvel::bench::cpuSeconds() - cpu0) / (elapsedMin * 60);
    // The prompts still on their way get a little time, then every service is asked.
    idleFor(5000);
    tally(local.control);
    for (auto &other : others)
        tally(other->controlPort());

    int lost = 0, twice = 0;
    for (const QString &text : sentTexts) {
        const int n = received[text];
        lost += n == 0 ? 1 : 0;
        twice += n > 1 ? 1 : 0;
    }
    std::vector<double> sixth, last;
    for (const auto &[at, m] : memory) {
        if (at >= 5 && at < 6)
            sixth.push_back(m.first);
        if (at >= elapsedMin - 1)
            last.push_back(m.first);
    }
    std::vector<double> sixthRss, lastRss;
    for (const auto &[at, m] : memory) {
        if (at >= 5 && at < 6)
            sixthRss.push_back(m.second);
        if (at >= elapsedMin - 1)
            lastRss.push_back(m.second);
    }
    auto worst = [](const std::vector<double> &v) {
        double w = 0;
        for (double x : v)
            w = x < 0 ? 1e9 : std::max(w, x);
        return w;
    };
    std::printf("\nsoak %.1f min, %.1f %% of a core\n", elapsedMin, cpu * 100);
    std::printf("memory: PSS %.1f -> %.1f MiB (growth %.1f, ratio %.3f), RSS %.1f -> %.1f MiB (growth %.1f, ratio %.3f)\n", mean(sixth),
                mean(last), mean(last) - mean(sixth), mean(sixth) > 0 ? mean(last) / mean(sixth) : 0, mean(sixthRss), mean(lastRss),
                mean(lastRss) - mean(sixthRss), mean(sixthRss) > 0 ? mean(lastRss) / mean(sixthRss) : 0);
    std::printf("prompts: %zu sent, %d lost, %d received twice\n", sentTexts.size(), lost, twice);
    std::printf("service restarts: %zu, worst link back %.2f s, worst rows back %.2f s\n", localBack.size(), worst(localBack), worst(localRows));
    std::printf("paired drops: %zu, worst back %.2f s\n", pairedBack.size(), worst(pairedBack));
    std::fflush(stdout);

    app.reset();
    state.reset();
    for (auto &other : others)
        other->stop();
    local.stop();
    return 0;
}
