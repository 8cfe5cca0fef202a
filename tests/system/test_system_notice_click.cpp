// A click on a desktop notice of the running application, on a private X server under openbox
// with dunst, the notification server, on a private session bus, against the stand-in service:
// the notice's default action selects its session and brings the main window forward, from
// behind another client's window and from being minimised.

#include "../shell/RunningApp.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "../shelf/ShelfSessions.h"
#include "NotifyMonitor.h"
#include "PrivateBus.h"
#include "WindowManager.h"

#include "UI/Typography.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

WindowManager *desktop = nullptr;
PrivateBus *bus = nullptr;

} // namespace

class TestSystemNoticeClick : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    NotificationServer m_notify;
    DisplayChild m_other;

    // The stand-in tells the application that the session now waits for the person; true once
    // its notice is the one dunst shows.
    bool waitsNow(RunningApp &running, const QString &id, const QString &waitingFor)
    {
        m_notify.dunstctl({QStringLiteral("close-all")});
        if (!waitUntil([&] { return m_notify.dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}) == QLatin1String("0"); }, 20000))
            return false;
        const int before = int(m_notify.calls().size());
        if (!pushSessions(*running.service(), {sessionJson(id, QStringLiteral("waiting"), waitingFor)}))
            return false;
        return waitUntil([&] { return int(m_notify.calls().size()) == before + 1; }, 20000)
            && waitUntil([&] { return m_notify.dunstctl({QStringLiteral("count"), QStringLiteral("displayed")}) == QLatin1String("1"); }, 20000);
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        QVERIFY(m_notify.start(desktop->display(), bus->address()));
    }

    void cleanupTestCase()
    {
        m_other.stop();
        m_notify.stop();
    }

    void theDefaultActionSelectsTheSessionAndRaisesTheWindow()
    {
        RunningApp running(m_dir.path());
        QVERIFY(running.start({sessionJson(QStringLiteral("a"), QStringLiteral("idle")), sessionJson(QStringLiteral("b"), QStringLiteral("working")),
                               sessionJson(QStringLiteral("c"), QStringLiteral("working"))}));
        Application *state = running.state();
        state->selection().setSelection(QStringLiteral("a"));
        running.window()->setGeometry(QRect(40, 80, 1000, 680));
        QVERIFY(QTest::qWaitForWindowExposed(running.window()));
        const quint32 mainId = quint32(running.window()->winId());

        // Another client's window over the main window, chosen with the pointer: the
        // application is no longer the active one, so its sessions get notices.
        QVERIFY(m_other.start(desktop->display(), {QStringLiteral("xmessage"), QStringLiteral("-geometry"),
                                                   QStringLiteral("600x400+200+200"), QStringLiteral("-buttons"), QString(),
                                                   QStringLiteral("another application")}));
        quint32 other = 0;
        QVERIFY(waitUntil([&] { return (other = desktop->clientWithClass(QStringLiteral("Xmessage"))) && desktop->xwininfo(other).viewable; }));
        QVERIFY(desktop->click(desktop->xwininfo(other).frame.center()));
        QVERIFY(waitUntil([&] { return desktop->activeWindow() == other && !state->runtime().isActive(); }));

        QVERIFY(waitsNow(running, QStringLiteral("b"), QStringLiteral("answer")));
        QCOMPARE(m_notify.calls().back().summary, QStringLiteral("b needs an answer"));
        m_notify.dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(waitUntil([&] { return state->selection().selection() == std::optional<QString>(QStringLiteral("b")); }));
        QVERIFY2(waitUntil([&] { return desktop->activeWindow() == mainId; }),
                 qPrintable(QStringLiteral("active window 0x%1").arg(desktop->activeWindow(), 0, 16)));
        QVERIFY(waitUntil([&] { return state->runtime().isActive(); }));

        // Minimised, the window comes back as it was and forward.
        running.window()->showMinimized();
        QVERIFY(waitUntil([&] { return !state->runtime().isActive() && desktop->activeWindow() != mainId; }));
        QVERIFY(waitsNow(running, QStringLiteral("c"), QStringLiteral("done")));
        m_notify.dunstctl({QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(waitUntil([&] { return state->selection().selection() == std::optional<QString>(QStringLiteral("c")); }));
        QVERIFY(waitUntil([&] { return desktop->activeWindow() == mainId && !running.window()->isMinimized(); }));
        QVERIFY(desktop->xwininfo(mainId).viewable);
    }
};

int main(int argc, char **argv)
{
    WindowManager wm;
    PrivateBus privateBus;
    QTemporaryDir dir;
    if (!wm.start() || !privateBus.start(dir.filePath(QStringLiteral("bus"))))
        qFatal("Xvfb, openbox or the session bus did not start");
    wm.useInThisProcess();
    desktop = &wm;
    bus = &privateBus;
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel-desktop"));
    TestSystemNoticeClick test;
    const int failures = QTest::qExec(&test, argc, argv);
    desktop = nullptr;
    bus = nullptr;
    return failures;
}

#include "test_system_notice_click.moc"
