// What the application costs while nothing happens: the real main window, offscreen, against
// the stand-in serving 200 sessions in 20 groups of 40 activity entries each. Once the window
// is ready and has settled, it measures 10 s in which nothing changes: CPU seconds per second
// of the application, paints per second, and its proportional set size. Two cases, each in a
// process of its own: no session working, and a third of them working (their spinners turn).
//
//   bench_idle [--seconds N]          runs both cases and prints one line each
//   bench_idle --case idle|working    one case (what the first form runs)
//
// With QUORVEL_BENCH_PAINTS set it also lists the widgets that paint most.

#include "App/AppState.h"
#include "App/MainWindow.h"
#include "bench/support/AppBench.h"
#include "Link/MacLink.h"

#include <QApplication>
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

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int sessionCount = 200;
constexpr int groupCount = 20;
constexpr int entriesPerSession = 40;

// The stand-in's script: every third session works (when asked to), the others are idle after
// a finished turn. Nothing grows.
QByteArray script(bool working)
{
    QJsonArray groups;
    for (int g = 0; g < groupCount; ++g)
        groups.append(QStringLiteral("group-%1").arg(g));
    QJsonArray sessions;
    for (int i = 0; i < sessionCount; ++i) {
        const bool works = working && i % 3 == 0;
        QJsonObject s{{"id", QStringLiteral("s%1").arg(i)},
                      {"name", QStringLiteral("session-%1").arg(i)},
                      {"agent", i % 4 == 3 ? "codex" : "claude"},
                      {"cwd", QStringLiteral("/home/demo/src/project-%1").arg(i % groupCount)},
                      {"status", works ? "working" : "idle"},
                      {"statusSince", "now-3m"},
                      {"lastLine", works ? "Running the tests…" : "Done."},
                      {"title", QStringLiteral("Task number %1").arg(i)},
                      {"createdAt", "now-2h"},
                      {"group", QStringLiteral("group-%1").arg(i % groupCount)},
                      {"order", i / groupCount}};
        if (works)
            s.insert("step", QJsonObject{{"text", "Running the test suite"}, {"at", "now-1m"}});
        QJsonArray activity;
        for (int e = 0; e < entriesPerSession; ++e) {
            const int minutesAgo = 100 - 2 * e;
            activity.append(QJsonObject{
                {"kind", e % 2 == 0 ? "asked" : "said"},
                {"text", e % 2 == 0 ? QStringLiteral("Step %1 of the task, please.").arg(e)
                                    : QStringLiteral("Did step %1: changed `src/file%1.ts` and ran **the tests**.").arg(e)},
                {"at", QStringLiteral("now-%1m").arg(minutesAgo)}});
        }
        sessions.append(QJsonObject{{"session", s}, {"activity", activity}});
    }
    return QJsonDocument(QJsonObject{{"daemon", QJsonObject{{"name", "Stand-in"}}},
                                     {"tokens", QJsonArray()},
                                     {"groups", groups},
                                     {"sessions", sessions}})
        .toJson(QJsonDocument::Compact);
}

class PaintCounter : public QObject {
public:
    qint64 paints = 0;
    bool byWidget = false;
    std::map<QByteArray, qint64> byClass;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (byWidget)
                ++byClass[QByteArray(watched->metaObject()->className()) + ' ' + watched->objectName().toUtf8()];
        }
        return false;
    }
};

// Runs the event loop for a while without waking up on its own (QTest::qWait polls).
void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int runCase(int argc, char **argv, bool working, int seconds)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    const QString scriptPath = home.path() + QStringLiteral("/sessions.json");
    {
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(script(working)) < 0) {
            std::fprintf(stderr, "cannot write the script\n");
            return 1;
        }
    }
    const quint16 ws = quorvel::bench::freePort();
    const quint16 control = quorvel::bench::freePort();
    QProcess service;
    service.setProgram(QStringLiteral(QUORVEL_STANDIN_PATH));
    service.setArguments({QStringLiteral("--ws-port"), QString::number(ws), QStringLiteral("--control-port"),
                          QString::number(control), QStringLiteral("--script"), scriptPath,
                          QStringLiteral("--state-dir"), home.path() + QStringLiteral("/standin")});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.start();
    if (!service.waitForStarted(5000) || !service.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the stand-in did not start\n");
        return 1;
    }

    const quorvel::AppState::Environment environment = quorvel::bench::consentedEnvironment(ws, control);
    int status = 0;
    {
        auto state = std::make_unique<quorvel::AppState>(environment);
        auto app = std::make_unique<quorvel::QuorvelApp>(state.get());
        app->mainWindow()->resize(1400, 900);
        app->mainWindow()->show();
        app->launch();
        QElapsedTimer sinceLaunch;
        sinceLaunch.start();
        const bool ready = QTest::qWaitFor(
            [&] {
                return state->phase().isReady() && state->localLink()
                       && state->localLink()->sessions().size() == size_t(sessionCount);
            },
            30000);
        if (!ready) {
            std::fprintf(stderr, "the application did not get ready with %d sessions\n", sessionCount);
            status = 1;
        } else {
            // Let the subscriptions' activity arrive and the first layouts and paints pass.
            idleFor(3000);
            PaintCounter counter;
            counter.byWidget = qEnvironmentVariableIsSet("QUORVEL_BENCH_PAINTS");
            qapp.installEventFilter(&counter);
            const double cpu0 = quorvel::bench::cpuSeconds();
            QElapsedTimer wall;
            wall.start();
            idleFor(seconds * 1000);
            const double elapsed = double(wall.elapsed()) / 1000.0;
            const double cpu = (quorvel::bench::cpuSeconds() - cpu0) / elapsed;
            qapp.removeEventFilter(&counter);
            std::printf("%-8s %3d sessions, %3d working: %.4f CPU s/s (%.2f %% of a core), %.1f paints/s, PSS %.1f MiB\n",
                        working ? "working" : "idle", sessionCount, working ? (sessionCount + 2) / 3 : 0, cpu, cpu * 100,
                        double(counter.paints) / elapsed, quorvel::bench::pssMiB());
            if (counter.byWidget) {
                // Which widgets paint, for finding the ones that should not.
                std::vector<std::pair<qint64, QByteArray>> top;
                for (const auto &[name, n] : counter.byClass)
                    top.emplace_back(n, name);
                std::sort(top.rbegin(), top.rend());
                for (size_t i = 0; i < std::min<size_t>(top.size(), 15); ++i)
                    std::printf("    %8.1f/s  %s\n", double(top[i].first) / elapsed, top[i].second.constData());
            }
            std::fflush(stdout);
        }
    }
    service.kill();
    service.waitForFinished(5000);
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 10;
    QString only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--seconds") == 0)
            seconds = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--case") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (!only.isEmpty())
        return runCase(argc, argv, only == QStringLiteral("working"), seconds);

    // Each case in a fresh process, so that neither inherits the other's caches or settings.
    QCoreApplication parent(argc, argv);
    int status = 0;
    for (const char *name : {"idle", "working"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]),
                    {QStringLiteral("--case"), QString::fromLatin1(name), QStringLiteral("--seconds"), QString::number(seconds)});
        if (!child.waitForFinished(seconds * 1000 + 90000) || child.exitCode() != 0)
            status = 1;
    }
    return status;
}
