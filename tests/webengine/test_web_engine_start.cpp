// The web engine as the whole application starts it, in a child process of its own that begins
// as main() does, without QTWEBENGINE_DISABLE_SANDBOX: as root a browser tab opened by its key
// shows a live page, the engine's helpers run with --no-sandbox and the log says so once; any
// other user keeps the sandbox and the log stays quiet; an engine whose helper program is
// missing, or cannot run, or whose part does not open, leaves its reason in the pane and the
// rest of the application going.

#include "App/ProcessStart.h"
#include "App/Selection.h"
#include "../shell/RunningApp.h"

#include "App/ToolboxController.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "UI/Typography.h"
#include "PrivateNetwork.h"
#include "tests/browser/PageServer.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr uid_t nobody = 65534;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// The command lines of the web engine's helper processes below this one.
QStringList helperCommandLines()
{
    QStringList out;
    QList<qint64> pending {qint64(::getpid())};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeFirst();
        for (const QString &task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
            if (!children.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &child : children.readAll().split(' ')) {
                bool ok = false;
                const qint64 id = child.trimmed().toLongLong(&ok);
                if (!ok)
                    continue;
                pending << id;
                QFile line(QStringLiteral("/proc/%1/cmdline").arg(id));
                if (line.open(QIODevice::ReadOnly)) {
                    const QByteArray text = line.readAll();
                    if (text.contains("QtWebEngineProcess") || text.contains("--type="))
                        out << QString::fromLocal8Bit(text).replace(QChar(0), QChar(' ')).trimmed();
                }
            }
        }
    }
    return out;
}

template <class T>
T *shown(QWidget *window)
{
    for (T *w : window->findChildren<T *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

// The child: the whole application against the stand-in, a browser tab opened with its key,
// then what the mode asks for. Every outcome is a line on stdout; 0 when all went as asked.
int runChild(int argc, char **argv, const QString &mode)
{
    prepareApplicationProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    ui::loadFonts();
    // Each child starts from no settings: a toolbox an earlier child left would open at once.
    for (const QString &key : SettingsStore::standard()->keys())
        SettingsStore::standard()->remove(key);
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/run-XXXXXX"));
    PageServer pages;
    pages.page(QStringLiteral("/live"), "<!doctype html><title>Live page</title><p>live</p>");
    auto running = std::make_unique<RunningApp>(dir.path());
    if (!running->start({standinSession(QStringLiteral("a"), QStringLiteral("idle"), QStringLiteral("g1")),
                         standinSession(QStringLiteral("b"), QStringLiteral("idle"), QStringLiteral("g2"))})) {
        say(QStringLiteral("failed: the application did not come up"));
        return 1;
    }
    Application *state = running->state();
    state->selection().setSelection(QStringLiteral("a"));
    running->window()->resize(1300, 800);
    running->window()->activateWindow();
    QTest::qWaitForWindowActive(running->window());
    const auto key = [&](const char *action) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : running->window();
        QTest::keySequence(target, state->keymap()->shortcut(QString::fromLatin1(action)).value_or(QKeySequence()));
        // QTest leaves the chord's modifiers set as if held.
        QTest::keyEvent(QTest::Release, QApplication::focusWidget() ? QApplication::focusWidget() : running->window(), Qt::Key_Alt,
                        Qt::NoModifier);
    };
    // Its key acts once the menus offer the command.
    if (!QTest::qWaitFor([&] { QAction *item = running->menuItem(QStringLiteral("Open Browser")); return item && item->isEnabled(); }, 20000)) {
        say(QStringLiteral("failed: Open Browser is not offered"));
        return 1;
    }
    key("tool.browser");
    BrowserPane *pane = nullptr;
    if (!QTest::qWaitFor([&] { return (pane = shown<BrowserPane>(running->window())) != nullptr; }, 20000)) {
        say(QStringLiteral("failed: no browser pane (front tool %1, toolbox open %2, panes %3)")
                .arg(state->toolbox()->frontTool() ? int(*state->toolbox()->frontTool()) : -1)
                .arg(state->toolbox()->isMainToolboxOpen())
                .arg(running->window()->findChildren<BrowserPane *>().size()));
        return 1;
    }
    QPointer<BrowserPane> held(pane);
    const auto message = [&]() -> QString {
        OnePlaceWebView *web = held ? held->webView() : nullptr;
        return web && web->isVisible() ? web->message() : QString();
    };

    if (mode == QLatin1String("missing")) {
        if (!QTest::qWaitFor([&] { return !message().isEmpty(); }, 20000)) {
            say(QStringLiteral("failed: the pane says nothing"));
            return 1;
        }
        say(QStringLiteral("message: ") + message());
    } else {
        // Typed into the address bar as the person would.
        QLineEdit *field = held->addressBar()->field();
        if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 10000)) {
            say(QStringLiteral("failed: the address bar has no keyboard"));
            return 1;
        }
        QTest::keyClicks(field, pages.url(QStringLiteral("/live")));
        QTest::keyClick(field, Qt::Key_Return);
        if (mode == QLatin1String("stopping")) {
            if (!QTest::qWaitFor([&] { return !message().isEmpty(); }, 60000)) {
                say(QStringLiteral("failed: the pane says nothing"));
                return 1;
            }
            say(QStringLiteral("message: ") + message());
        } else {
            const bool live = QTest::qWaitFor([&] { return held && held->page() && held->page()->title() == QLatin1String("Live page"); }, 60000);
            for (const QString &line : helperCommandLines())
                say(QStringLiteral("helper: ") + line);
            say(live && pages.served(QStringLiteral("/live")) == 1 ? QStringLiteral("live") : QStringLiteral("not live: ") + message());
            if (mode == QLatin1String("browser") && !live)
                return 1;
        }
    }
    // The rest of the application goes on: the next session from the menu.
    running->menuItem(QStringLiteral("Next Session"))->trigger();
    if (!QTest::qWaitFor([&] { return state->selection().selection() == std::optional<QString>(QStringLiteral("b")); }, 10000)) {
        say(QStringLiteral("failed: the application no longer answers"));
        return 1;
    }
    say(QStringLiteral("selected: b"));
    running.reset();
    return 0;
}

} // namespace

class TestWebEngineStart : public QObject {
    Q_OBJECT

    struct Run {
        int code = -1;
        QStringList lines;
        QString log;
    };

    // The child with the test's environment, less the sandbox switch and with these changes;
    // as `uid` when given.
    Run child(const QString &mode, const QMap<QString, QString> &set = {}, std::optional<uid_t> uid = std::nullopt)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        for (auto it = set.begin(); it != set.end(); ++it)
            environment.insert(it.key(), it.value());
        QProcess process;
        process.setProcessEnvironment(environment);
        if (uid) {
            process.setChildProcessModifier([uid] {
                const gid_t group = *uid;
                if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*uid) != 0)
                    ::_exit(97);
            });
        }
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
        Run run;
        if (!process.waitForFinished(150000)) {
            process.kill();
            process.waitForFinished();
        }
        run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        run.log = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }
    static QStringList helpers(const Run &run)
    {
        QStringList out;
        for (const QString &line : run.lines)
            if (line.startsWith(QLatin1String("helper: ")))
                out << line.mid(8);
        return out;
    }
    static QString report(const Run &run)
    {
        return QStringLiteral("exit %1\n%2\n%3").arg(run.code).arg(run.lines.join(QLatin1Char('\n')), run.log.right(4000));
    }

private slots:
    void rootOpensABrowserTab()
    {
        if (::geteuid() != 0)
            QSKIP("Only root has a sandbox to turn off.");
        const Run run = child(QStringLiteral("browser"));
        QVERIFY2(run.code == 0, qPrintable(report(run)));
        QVERIFY2(run.lines.contains(QStringLiteral("live")), qPrintable(report(run)));
        QVERIFY(run.lines.contains(QStringLiteral("selected: b")));
        // The engine's helpers run without the sandbox and without a zygote (one whose helper
        // cannot run now and then ends the whole application), and the log says so once.
        QVERIFY2(!helpers(run).isEmpty(), qPrintable(report(run)));
        for (const QString &line : helpers(run)) {
            QVERIFY2(line.contains(QLatin1String("--no-sandbox")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("--type=zygote")), qPrintable(line));
        }
        QCOMPARE(run.log.count(webEngine::rootNotice()), 1);
    }

    // Run as root, the child becomes another user first; run as anyone else, it is that user.
    void aUserKeepsTheSandbox()
    {
        QMap<QString, QString> set;
        std::optional<uid_t> uid;
        std::unique_ptr<QTemporaryDir> home;
        if (::geteuid() == 0) {
            home = std::make_unique<QTemporaryDir>();
            QVERIFY(home->isValid());
            for (const char *sub : {"config", "data", "cache", "run"})
                QVERIFY(QDir(home->path()).mkpath(QString::fromLatin1(sub)));
            for (const QString &path : {home->path(), home->path() + "/config", home->path() + "/data", home->path() + "/cache",
                                        home->path() + "/run"})
                QCOMPARE(::chown(qPrintable(path), nobody, nobody), 0);
            QCOMPARE(::chmod(qPrintable(home->path()), 0755), 0);
            QCOMPARE(::chmod(qPrintable(home->path() + "/run"), 0700), 0);
            set = {{"HOME", home->path()}, {"XDG_CONFIG_HOME", home->path() + "/config"}, {"XDG_DATA_HOME", home->path() + "/data"},
                   {"XDG_CACHE_HOME", home->path() + "/cache"}, {"XDG_RUNTIME_DIR", home->path() + "/run"}};
            uid = nobody;
        }
        const Run run = child(QStringLiteral("user"), set, uid);
        QVERIFY2(run.code == 0, qPrintable(report(run)));
        QVERIFY(!run.log.contains(webEngine::rootNotice()));
        const bool live = run.lines.contains(QStringLiteral("live"));
        if (helpers(run).isEmpty() && !live)
            QSKIP("The engine's helpers do not run for this user here (no usable sandbox).");
        QVERIFY2(!helpers(run).isEmpty(), qPrintable(report(run)));
        for (const QString &line : helpers(run))
            QVERIFY2(!line.contains(QLatin1String("--no-sandbox")), qPrintable(line));
        if (!live)
            qInfo("The page did not show for this user (no usable sandbox here?): %s", qPrintable(run.lines.join(QLatin1Char(' '))));
    }

    // The built application itself says so in its log, once, as root only; it runs in a
    // network namespace of its own, where nothing answers on the service's fixed port.
    void theBuiltApplicationSaysSoOnce()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.remove(QString::fromLatin1(name));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setChildProcessModifier([] {
            if (!enterPrivateNetwork())
                ::_exit(98);
        });
        app.start(QStringLiteral(QUORVEL_DESKTOP), {});
        QVERIFY(app.waitForStarted());
        QString log;
        const bool root = ::geteuid() == 0;
        // Up once its window is shown: its launch task reads the settings.
        QTest::qWaitFor([&] {
            log += QString::fromLocal8Bit(app.readAllStandardError());
            return app.state() != QProcess::Running || log.contains(webEngine::rootNotice())
                || QDir(home.path() + QStringLiteral("/.config/Quorvel")).exists();
        }, 20000);
        QCOMPARE(app.state(), QProcess::Running);
        app.terminate();
        if (!app.waitForFinished(10000)) {
            app.kill();
            app.waitForFinished();
        }
        log += QString::fromLocal8Bit(app.readAllStandardError());
        QCOMPARE(log.count(webEngine::rootNotice()), root ? 1 : 0);
    }

    void aMissingEngineLeavesAMessage()
    {
        const Run run = child(QStringLiteral("missing"), {{"QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess"}});
        QVERIFY2(run.code == 0, qPrintable(report(run)));
        QVERIFY2(run.lines.contains(QStringLiteral("message: Web pages cannot be shown: the web engine's helper program is missing "
                                                   "(/nonexistent/QtWebEngineProcess). Install it (Debian: libqt6webenginecore6-bin) "
                                                   "and open Quorvel again.")),
                 qPrintable(report(run)));
        QVERIFY(run.lines.contains(QStringLiteral("selected: b")));
    }

    // A file in the part's place that is no library of the engine's (found first through
    // LD_LIBRARY_PATH): the first page says so, and nothing else is held up.
    void aPartThatDoesNotOpenLeavesAMessage()
    {
        QTemporaryDir dir;
        QFile part(dir.filePath(QString::fromLatin1(webEngine::partName())));
        QVERIFY(part.open(QIODevice::WriteOnly));
        part.write("not a library\n");
        part.close();
        const Run run = child(QStringLiteral("missing"), {{"LD_LIBRARY_PATH", dir.path()}});
        QVERIFY2(run.code == 0, qPrintable(report(run)));
        bool said = false;
        for (const QString &line : run.lines)
            said = said || (line.startsWith(QLatin1String("message: Web pages cannot be shown: the web engine of this installation did not open ("))
                            && line.endsWith(QLatin1String("). Install Quorvel again.")));
        QVERIFY2(said, qPrintable(report(run)));
        QVERIFY(run.lines.contains(QStringLiteral("selected: b")));
    }

    void aHelperThatCannotRunLeavesAMessage()
    {
        QTemporaryDir dir;
        const QString helper = dir.path() + QStringLiteral("/QtWebEngineProcess");
        QFile file(helper);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 3\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const Run run = child(QStringLiteral("stopping"), {{"QTWEBENGINEPROCESS_PATH", helper}});
        QVERIFY2(run.code == 0, qPrintable(report(run)));
        bool said = false;
        for (const QString &line : run.lines)
            said = said || line.startsWith(QLatin1String("message: The web engine stopped before it could show this page"));
        QVERIFY2(said, qPrintable(report(run)));
        QVERIFY(run.lines.contains(QStringLiteral("selected: b")));
    }
};

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    QApplication app(argc, argv);
    TestWebEngineStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_web_engine_start.moc"
