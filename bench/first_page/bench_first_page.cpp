// The first browser tab's time to first paint: the real main window against the stand-in
// service, settled with one session shown, then a browser tab opened on a page of a loopback
// server; the time from the command until the page's own colour is in the middle of the tab
// (its first frame drawn), with the time until the tab's web view exists on the way, and the
// resident set size just before the tab and once it shows. The web engine starts there, with
// everything it loads. Each run is a process of its own, so every tab is a first one.
//
//   bench_first_page [--repeat R] [--platform offscreen|xcb|all] [--baseline PROGRAM]
//       R runs on each platform (default 5) and their medians; with --baseline, the same
//       benchmark of another build (PROGRAM) runs in turn with this one, and the medians of
//       this build are given as ratios to the baseline's
//   bench_first_page --run --platform P
//       one run in this process (what the first form runs)
//
// It links the application as its program does, so whatever the engine costs to load on the
// way is counted as the person meets it.

#include "App/ProcessStart.h"
#include "App/Application.h"
#include "App/Links.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/MainWindow.h"
#include "App/ToolboxController.h"
#include "Link/MacLink.h"
#include "bench/support/AppBench.h"
#include "tests/browser/PageServer.h"
#include "tests/support/WindowManager.h"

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

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>


namespace {

using quorvel::bench::idleFor;
using quorvel::bench::median;

const QColor pageColour(0x10, 0xb0, 0x60);

QWidget *shownWebView(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->inherits("QWebEngineView") && w->isVisible())
            return w;
    return nullptr;
}

bool isPageColour(QWidget *view)
{
    const QPoint middle(view->width() / 2, view->height() / 2);
    const QColor c = view->grab(QRect(middle, QSize(1, 1))).toImage().pixelColor(0, 0);
    return std::abs(c.red() - pageColour.red()) + std::abs(c.green() - pageColour.green()) + std::abs(c.blue() - pageColour.blue()) < 12;
}

int runOnce(int argc, char **argv, const QString &platform)
{
    QTemporaryDir home;
    std::unique_ptr<quorvel::test::WindowManager> desktop;
    if (!quorvel::bench::usePrivateDesktop(home.path(), platform, &desktop))
        return 1;
    quorvel::prepareApplicationProcess();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    quorvel::test::PageServer pages;
    pages.page(QStringLiteral("/first"),
               "<!doctype html><title>First</title><body style=\"margin:0;background:#10b060\"><p>The first page.</p></body>");

    // This computer's service with one idle session in group "g".
    const QJsonObject session {{"id", "a"}, {"name", "a"}, {"agent", "claude"}, {"cwd", "/home/demo/src/a"}, {"status", "idle"},
                               {"statusSince", "now-3m"}, {"lastLine", "Done."}, {"title", "The first page"},
                               {"createdAt", "now-1h"}, {"group", "g"}};
    const QJsonObject script {{"daemon", QJsonObject {{"name", "Stand-in"}}}, {"groups", QJsonArray {"g"}},
                              {"sessions", QJsonArray {QJsonObject {{"session", session}, {"activity", QJsonArray()}}}}};
    QProcess service;
    const auto ports = quorvel::bench::startStandin(service, QStringLiteral(QUORVEL_STANDIN_PATH),
                                                    QJsonDocument(script).toJson(QJsonDocument::Compact), home.path());
    if (!ports)
        return 1;

    int status = 0;
    {
        auto state = std::make_unique<quorvel::Application>(quorvel::bench::consentedEnvironment(ports->ws, ports->control));
        auto app = std::make_unique<quorvel::AppWindows>(state.get());
        app->mainWindow()->resize(1400, 900);
        app->mainWindow()->show();
        app->launch();
        const bool ready = QTest::qWaitFor(
            [&] { return state->runtime().phase().isReady() && state->links().localLink() && state->links().localLink()->isConnected() && state->links().localLink()->session(QStringLiteral("a")); },
            30000);
        if (!ready || !QTest::qWaitForWindowExposed(app->mainWindow())) {
            std::fprintf(stderr, "the application did not get ready with its session\n");
            status = 1;
        } else {
            state->selection().setSelection(QStringLiteral("a"));
            idleFor(2000);
            const double rssBefore = quorvel::bench::rssMiB();
            QElapsedTimer clock;
            clock.start();
            state->toolbox()->newBrowser(QStringLiteral("g"), std::nullopt, QUrl(pages.url(QStringLiteral("/first"))));
            if (!state->toolbox()->isMainToolboxOpen())
                state->toolbox()->toggleToolbox();
            double viewMs = -1, paintMs = -1;
            QTimer poll;
            QEventLoop loop;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                QWidget *view = shownWebView(app->mainWindow());
                if (!view)
                    return;
                if (viewMs < 0)
                    viewMs = double(clock.nsecsElapsed()) / 1e6;
                if (isPageColour(view)) {
                    paintMs = double(clock.nsecsElapsed()) / 1e6;
                    loop.quit();
                }
            });
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            poll.start(2);
            loop.exec();
            poll.stop();
            if (paintMs < 0) {
                std::fprintf(stderr, "the first page did not show\n");
                status = 1;
            } else {
                idleFor(1000);
                std::printf("result %s %.1f %.1f %.1f %.1f\n", qPrintable(platform), paintMs, viewMs, rssBefore, quorvel::bench::rssMiB());
                std::fflush(stdout);
            }
        }
    }
    service.kill();
    service.waitForFinished(5000);
    return status;
}

struct Result {
    double paint = 0, view = 0, rssBefore = 0, rssAfter = 0;
};

} // namespace

int main(int argc, char **argv)
{
    int repeat = 5;
    bool once = false;
    QString platform = QStringLiteral("all");
    QString baseline;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--run") == 0)
            once = true;
        else if (i + 1 < argc && qstrcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, atoi(argv[++i]));
        else if (i + 1 < argc && qstrcmp(argv[i], "--platform") == 0)
            platform = QString::fromLocal8Bit(argv[++i]);
        else if (i + 1 < argc && qstrcmp(argv[i], "--baseline") == 0)
            baseline = QString::fromLocal8Bit(argv[++i]);
    }
    if (once)
        return runOnce(argc, argv, platform == QStringLiteral("xcb") ? platform : QStringLiteral("offscreen"));

    QCoreApplication parent(argc, argv);
    const QStringList platforms = platform == QStringLiteral("all") ? QStringList {QStringLiteral("offscreen"), QStringLiteral("xcb")}
                                                                     : QStringList {platform};
    QStringList programs {QCoreApplication::applicationFilePath()};
    if (!baseline.isEmpty())
        programs << baseline;
    // The builds take turns, so that a busy moment of the machine lands on both alike.
    std::map<std::pair<QString, QString>, std::vector<Result>> results;
    int status = 0;
    for (int round = 0; round < repeat; ++round)
        for (const QString &p : platforms)
            for (const QString &program : programs) {
                QProcess child;
                child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                child.start(program, {QStringLiteral("--run"), QStringLiteral("--platform"), p});
                if (!child.waitForFinished(180000) || child.exitCode() != 0)
                    status = 1;
                for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                    const QList<QByteArray> f = line.split(' ');
                    if (f.size() != 6 || f[0] != "result")
                        continue;
                    results[{p, program}].push_back({f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()});
                    std::printf("%-9s %-6s first paint %8.1f ms  view %8.1f ms  RSS %6.1f -> %6.1f MiB\n", qPrintable(p),
                                program == programs.front() ? "this" : "base", f[2].toDouble(), f[3].toDouble(), f[4].toDouble(),
                                f[5].toDouble());
                    std::fflush(stdout);
                }
            }

    std::printf("\n%-10s %-6s %5s %16s %12s %16s %15s\n", "platform", "build", "runs", "first paint ms", "view ms", "RSS before MiB",
                "RSS after MiB");
    for (const QString &p : platforms) {
        std::map<QString, double> paints;
        for (const QString &program : programs) {
            const auto &rs = results[{p, program}];
            std::vector<double> paint, view, before, after;
            for (const Result &r : rs) {
                paint.push_back(r.paint);
                view.push_back(r.view);
                before.push_back(r.rssBefore);
                after.push_back(r.rssAfter);
            }
            paints[program] = median(paint);
            std::printf("%-10s %-6s %5zu %16.1f %12.1f %16.1f %15.1f\n", qPrintable(p), program == programs.front() ? "this" : "base",
                        rs.size(), median(paint), median(view), median(before), median(after));
        }
        if (programs.size() == 2 && paints[programs[1]] > 0)
            std::printf("%-10s first paint, this build / baseline: %.3f\n", qPrintable(p), paints[programs[0]] / paints[programs[1]]);
    }
    return status;
}
