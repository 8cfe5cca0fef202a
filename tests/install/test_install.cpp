// The application installed with `cmake --install` into a temporary prefix: what lands there
// (the application, desktop entry, icons, AppStream metadata; no stand-in), the desktop entry
// and the metadata checked by Debian's validators, the installed binary run offscreen against
// the stand-in with the source and build trees hidden from it (its web engine part opened from
// the prefix for an agent's page), and the same binary on an X
// desktop with a tray and a notification server, where its window, tray icon and notice carry
// the application's icon (screenshot in the artefacts).
//
// The whole test runs in a network namespace of its own, so that the application's fixed
// ports 7788 and 7789 reach only this test's stand-in.

#include "Features/System/Model/DesktopNotifications.h"
#include "tests/browser/PageServer.h"
#include "tests/support/NotifyMonitor.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/PrivateNetwork.h"
#include "tests/support/Standin.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/WindowManager.h"

#include <QApplication>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

WindowManager &desktop()
{
    static WindowManager wm;
    return wm;
}

// The session bus of the notification server, started before the application object.
PrivateBus &sessionBus()
{
    static PrivateBus bus;
    return bus;
}

QString run(const QString &program, const QStringList &args, int *exit = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        p.kill();
    if (exit)
        *exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QJsonObject session(const QString &id, const QString &status, const QString &waitingFor = {})
{
    QJsonObject s {{"id", id}, {"name", id}, {"agent", "claude"}, {"cwd", "/home/ada/" + id}, {"status", status},
                   {"statusSince", "2026-01-01T10:00:00.000Z"}, {"lastLine", "All tests pass."}, {"createdAt", "2026-01-01T10:00:00.000Z"}};
    if (!waitingFor.isEmpty())
        s.insert("waitingFor", waitingFor);
    return s;
}

// Pixels of the icon's gold tail in a rectangle of a picture.
int goldPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() > 140 && c.green() < 205 && c.blue() < 120;
        }
    return n;
}

} // namespace

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir m_prefix {QDir::tempPath() + QStringLiteral("/quorvel-install-XXXXXX")};
    QTemporaryDir m_work {QDir::tempPath() + QStringLiteral("/quorvel-install-run-XXXXXX")};
    std::unique_ptr<Standin> m_standin;

    QString installed(const QString &relative) const { return m_prefix.path() + u'/' + relative; }

    QProcessEnvironment appEnvironment(const QString &home) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QLatin1String(key));
        QDir().mkpath(home);
        env.insert(QStringLiteral("HOME"), home);
        // A runtime folder in its home: the test's own lies in the build tree, which a run may
        // hide, and Qt then makes one in the temporary folder and leaves it there.
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("QUORVEL_STANDIN"));
        // Consent and the walk-through done, as after a first start.
        QSettings settings(home + QStringLiteral("/.config/Quorvel/Quorvel.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("quorvel.mac.onboarded"), true);
        settings.setValue(QStringLiteral("quorvel.mac.allowed"), true);
        settings.sync();
        return env;
    }

    // The first frame of this type a client sent (with this id), or an empty object.
    QJsonObject receivedFrame(const QString &type, const QString &id = {}) const
    {
        const QJsonArray frames = m_standin->control("GET", QStringLiteral("/test/received")).body.value("frames").toArray();
        for (const QJsonValue &frame : frames)
            if (frame.toObject().value("type") == type && (id.isEmpty() || frame.toObject().value("id") == id))
                return frame.toObject();
        return {};
    }

    // True once the stand-in got a hello from a client and a request after it.
    bool clientCameIn() const
    {
        const QJsonArray frames = m_standin->control("GET", QStringLiteral("/test/received")).body.value("frames").toArray();
        for (qsizetype i = 0; i < frames.size(); ++i)
            if (frames.at(i).toObject().value("type") == "hello")
                return i + 1 < frames.size();
        return false;
    }

private slots:
    void initTestCase()
    {
        int exit = -1;
        const QString output = run(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QUORVEL_BINARY_DIR),
                                                              QStringLiteral("--prefix"), m_prefix.path()}, &exit);
        QVERIFY2(exit == 0, qPrintable(output));
        m_standin = std::make_unique<Standin>(m_work.path());
        QJsonObject script {{"daemon", QJsonObject {{"browser", 1}}}, {"sessions", QJsonArray {QJsonObject {{"session", session("s1", "working")}}}}};
        QVERIFY(m_standin->start({QJsonDocument(script).toJson(), {}, 7788, 7789}));
    }

    void cleanupTestCase() { m_standin.reset(); }

    void theApplicationAndItsDesktopFilesAreInstalled()
    {
        QStringList files;
        QDirIterator it(m_prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(m_prefix.path().size() + 1);
        files.sort();
        QStringList expected {QStringLiteral("bin/quorvel-desktop"), QStringLiteral(QUORVEL_WEB_ENGINE_PART),
                              QStringLiteral("share/applications/quorvel-desktop.desktop"),
                              QStringLiteral("share/doc/quorvel-desktop/changelog.gz"), QStringLiteral("share/doc/quorvel-desktop/copyright"),
                              QStringLiteral("share/icons/hicolor/scalable/apps/quorvel-desktop.svg"),
                              QStringLiteral("share/man/man1/quorvel-desktop.1.gz"),
                              QStringLiteral("share/metainfo/com.quorvel.desktop.metainfo.xml")};
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            expected << QStringLiteral("share/icons/hicolor/%1x%1/apps/quorvel-desktop.png").arg(size);
        expected.sort();
        // The stand-ins are test tooling: nothing of them, and no libexec.
        QCOMPARE(files, expected);
        for (const int size : {16, 48, 512})
            QCOMPARE(QImage(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/quorvel-desktop.png").arg(size))).size(), QSize(size, size));
        QVERIFY(QFileInfo(installed(QStringLiteral("bin/quorvel-desktop"))).isExecutable());
    }

    void debiansValidatorsPass()
    {
        int exit = -1;
        QString output = run(QStringLiteral("desktop-file-validate"), {installed(QStringLiteral("share/applications/quorvel-desktop.desktop"))}, &exit);
        QVERIFY2(exit == 0, qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("error")) && !output.contains(QStringLiteral("warning")), qPrintable(output));
        output = run(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                      installed(QStringLiteral("share/metainfo/com.quorvel.desktop.metainfo.xml"))}, &exit);
        QVERIFY2(exit == 0, qPrintable(output));
    }

    // Offscreen, in a mount namespace where the source and build trees are empty folders: it
    // pairs with the stand-in through its control port and says hello; an agent's page opens,
    // through the web engine part installed beside it.
    void theInstalledBinaryRunsFromThePrefixAlone()
    {
        if (::geteuid() != 0)
            QSKIP("Hiding the source and build trees needs a mount namespace (root)");
        const QByteArray source = QDir::cleanPath(QStringLiteral(QUORVEL_SOURCE_DIR)).toLocal8Bit();
        const QByteArray binary = QDir::cleanPath(QStringLiteral(QUORVEL_BINARY_DIR)).toLocal8Bit();
        // Between fork and exec: system calls only.
        auto hideTrees = [source, binary] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", source.constData(), "tmpfs", MS_RDONLY, "size=4k") != 0
                || (::access(binary.constData(), F_OK) == 0 && ::mount("tmpfs", binary.constData(), "tmpfs", MS_RDONLY, "size=4k") != 0))
                ::_exit(125);
        };
        QProcess probe;
        probe.setChildProcessModifier(hideTrees);
        probe.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("test -e '%1/CMakeLists.txt' || test -e '%2/CMakeCache.txt'")
                                                                       .arg(QString::fromLocal8Bit(source), QString::fromLocal8Bit(binary))});
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.exitCode(), 1); // neither tree is to be seen

        m_standin->control("POST", QStringLiteral("/test/forget"));
        QProcess app;
        QProcessEnvironment env = appEnvironment(m_work.filePath(QStringLiteral("offscreen-home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(env);
        app.setChildProcessModifier(hideTrees);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(installed(QStringLiteral("bin/quorvel-desktop")), {});
        QVERIFY(app.waitForStarted(30000));
        QTRY_VERIFY_WITH_TIMEOUT(clientCameIn() || app.state() == QProcess::NotRunning, 90000);
        QVERIFY2(app.state() == QProcess::Running, "the installed application stopped");
        PageServer pages;
        pages.page(QStringLiteral("/installed"), "<!doctype html><title>Installed page</title><p>installed</p>");
        QTRY_VERIFY_WITH_TIMEOUT(!receivedFrame(QStringLiteral("browser.host")).isEmpty(), 30000);
        const QJsonObject open {{"type", "browser.command"}, {"id", "installed-open"}, {"sessionId", "s1"}, {"action", "open"},
                                {"url", pages.url(QStringLiteral("/installed"))}};
        m_standin->control("POST", QStringLiteral("/test/push"), {{"frames", QJsonArray {open}}});
        QTRY_VERIFY_WITH_TIMEOUT(!receivedFrame(QStringLiteral("browser.result"), QStringLiteral("installed-open")).isEmpty(), 90000);
        const QJsonObject result = receivedFrame(QStringLiteral("browser.result"), QStringLiteral("installed-open"));
        QVERIFY2(result.value("ok").toBool(), qPrintable(QJsonDocument(result).toJson(QJsonDocument::Compact)));
        QCOMPARE(result.value("title").toString(), QStringLiteral("Installed page"));
        QCOMPARE(pages.served(QStringLiteral("/installed")), 1);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(60000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    }

    void windowTrayAndNoticeCarryTheIcon()
    {
        QVERIFY2(!desktop().display().isEmpty(), "no X desktop");
        QVERIFY(desktop().startTray());
        PrivateBus &bus = sessionBus();
        QVERIFY2(!bus.address().isEmpty(), "no session bus");
        NotificationServer notices;
        QVERIFY(notices.start(desktop().display(), bus.address()));

        QProcess app;
        QProcessEnvironment env = appEnvironment(m_work.filePath(QStringLiteral("x-home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), desktop().display());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        app.setProcessEnvironment(env);
        app.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(installed(QStringLiteral("bin/quorvel-desktop")), {});
        QVERIFY(app.waitForStarted(30000));

        // Its main window, found by the class the desktop entry names.
        QSettings entry(installed(QStringLiteral("share/applications/quorvel-desktop.desktop")), QSettings::IniFormat);
        const QString wmClass = entry.value(QStringLiteral("Desktop Entry/StartupWMClass")).toString();
        QCOMPARE(wmClass, QStringLiteral("Quorvel"));
        quint32 window = 0;
        QVERIFY(waitUntil([&] {
            const QStringList found = desktop().run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "^" + wmClass + "$"})
                                          .split(u'\n', Qt::SkipEmptyParts);
            for (const QString &w : found)
                if (desktop().xprop(w.toUInt(), QStringLiteral("_NET_WM_WINDOW_TYPE")).contains(QStringLiteral("NORMAL"))
                    && QString(desktop().xprop(w.toUInt(), QStringLiteral("WM_NAME"))).contains(QStringLiteral("Quorvel")))
                    window = w.toUInt();
            return window != 0;
        }, 60000));
        QVERIFY2(desktop().xprop(window, QStringLiteral("WM_CLASS")).endsWith(QStringLiteral("\"") + wmClass + QStringLiteral("\"")),
                 qPrintable(desktop().xprop(window, QStringLiteral("WM_CLASS"))));
        // Its icon, at the sizes a window manager draws (xprop reads only the property's start).
        const QString icon = desktop().run(QStringLiteral("xprop"), {"-len", "64", "-id", QString::number(window), "_NET_WM_ICON"});
        QVERIFY2(icon.contains(QStringLiteral("_NET_WM_ICON(CARDINAL) =")), qPrintable(icon.left(200)));

        // A session done while another window has the focus: a notice.
        QTRY_VERIFY_WITH_TIMEOUT(clientCameIn(), 90000);
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another application"));
        other.resize(300, 200);
        other.move(40, 700);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        desktop().xdotool({"windowactivate", "--sync", QString::number(other.winId())});
        QVERIFY(waitUntil([&] { return desktop().rootXprop(QStringLiteral("_NET_ACTIVE_WINDOW")).contains(QString::number(other.winId(), 16)); }));
        QTest::qWait(500);
        QJsonObject done = session("s1", "waiting", "done");
        done.insert("title", "Fix the login redirect");
        m_standin->control("POST", QStringLiteral("/test/push"),
                           {{"frames", QJsonArray {QJsonObject {{"type", "session.updated"}, {"session", done}}}}});
        QTRY_VERIFY_WITH_TIMEOUT(!notices.calls().isEmpty(), 30000);
        QCOMPARE(notices.calls().last().summary, QStringLiteral("Fix the login redirect is done"));
        QTest::qWait(1500); // dunst draws the notice

        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        saveArtifactImage(screen);
        // The tray (top right, 24 high) and the notice show the icon's gold tail.
        const QStringList tray = desktop().run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "^" + wmClass + "$"})
                                     .split(u'\n', Qt::SkipEmptyParts);
        bool trayIcon = false;
        for (const QString &w : tray) {
            const QString geometry = desktop().run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", w});
            QRegularExpression number(QStringLiteral("X=(-?\\d+)\\nY=(-?\\d+)\\nWIDTH=(\\d+)\\nHEIGHT=(\\d+)"));
            const auto m = number.match(geometry);
            if (!m.hasMatch() || m.captured(4).toInt() > 32)
                continue;
            const QRect at(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            trayIcon = trayIcon || goldPixels(screen, at) > 0;
        }
        QVERIFY2(trayIcon, "no tray icon with the application's icon");
        const QString dunst = desktop().run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--class", "Dunst"}).split(u'\n').value(0);
        const QString geometry = desktop().run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", dunst});
        const auto m = QRegularExpression(QStringLiteral("X=(-?\\d+)\\nY=(-?\\d+)\\nWIDTH=(\\d+)\\nHEIGHT=(\\d+)")).match(geometry);
        QVERIFY2(m.hasMatch(), qPrintable(geometry));
        const QRect notice(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        QVERIFY2(goldPixels(screen, notice) > 4, "the notice shows no icon");

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(60000));
    }

private:
    static void saveArtifactImage(const QImage &image)
    {
        image.save(artifactsDir() + QStringLiteral("/installed-app-window-tray-notice.png"));
    }
};

int main(int argc, char **argv)
{
    // Before any thread: 127.0.0.1 of this test's own.
    if (!enterPrivateNetwork()) {
        std::fprintf(stderr, "no private network namespace\n");
        return 1;
    }
    if (desktop().start())
        desktop().useInThisProcess();
    QTemporaryDir busFolder(QDir::tempPath() + QStringLiteral("/quorvel-install-bus-XXXXXX"));
    sessionBus().start(busFolder.path(), false); // no Secret Service started on demand
    QApplication app(argc, argv);
    TestInstall test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_install.moc"
