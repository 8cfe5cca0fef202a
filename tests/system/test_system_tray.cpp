// The tray icon under a private X server with trayer as the tray host: the icon shows, and
// its menu, rebuilt as it opens, holds the model's items and then the fixed ones.

#include "Features/System/Views/TrayMenu.h"
#include "tests/support/Xvfb.h"
#include "UI/Palette.h"

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

using namespace quorvel;

// Puts a TrayMenu into a real tray host and works its menu from code, by emitting aboutToShow and
// triggering actions, with no pointer involved. main() has to start the X server and turn this
// process to it before the QApplication connects to a display, and then gives the display's name
// to the test, which starts trayer on it. The menu's model is a set of lambdas over local
// variables: changing `ready` changes the next rebuild, and the other variables record what an
// entry asked for.
class TestSystemTray : public QObject {
    Q_OBJECT

public:
    // Set by main() before the tests run; initTestCase() reads it for trayer's environment.
    QString display;

private:
    QProcess m_trayer;

private slots:
    void initTestCase()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        m_trayer.setProcessEnvironment(env);
        // Runs in the child before trayer is executed, and the setting outlives the exec: if this
        // process dies without reaching cleanupTestCase(), the kernel kills trayer too.
        m_trayer.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_trayer.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--width"),
                                                  QStringLiteral("10")});
        QVERIFY(m_trayer.waitForStarted(10000));
        // A started process is not yet a tray. trayer still has to announce itself on the display,
        // so this waits for Qt to see it.
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 20000);
    }

    void cleanupTestCase()
    {
        ::kill(pid_t(m_trayer.processId()), SIGKILL);
        // Collects the killed process, so that the QProcess isn't destroyed while its program
        // still counts as running.
        m_trayer.waitForFinished(5000);
    }

    void iconAndMenu()
    {
        Session waiting;
        waiting.id = QStringLiteral("s1");
        waiting.name = QStringLiteral("Fix login");
        waiting.status = SessionStatus::waiting;
        waiting.waitingFor = WaitingFor::answer;
        waiting.lastLine = QStringLiteral("Which branch?");
        // This and the variables below are captured by reference and declared before the tray, so
        // they outlive it.
        bool ready = false;
        QString opened;
        int created = 0;
        std::vector<ShelfMenuVerbs::Does> ran;
        TrayMenu tray({[&ready] { return ready; },
                       [&] { return std::vector<DockComputer> {DockComputer {"c", "Computer", {waiting}, {}, true, {}}}; },
                       [&opened](const QString &id) { opened = id; }, [&created] { ++created; }, nullptr, nullptr,
                       [] { return ShelfMenuVerbs::items(true, true, false); },
                       [&ran](ShelfMenuVerbs::Does does) { ran.push_back(does); }});
        QTRY_VERIFY_WITH_TIMEOUT(tray.icon()->isVisible(), 20000);

        auto texts = [&tray] {
            // The signal makes the menu rebuild itself without being opened. Positions in
            // actions() hold only for the latest rebuild, so the actions are fetched anew after
            // each call.
            emit tray.menu()->aboutToShow();
            QStringList out;
            for (QAction *a : tray.menu()->actions())
                out << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("-")
                                                                : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
            return out;
        };
        // Not ready: only the fixed items, and only the one with a submenu can be used.
        QCOMPARE(texts(), (QStringList {"New Session\u2026 (off)", "Open Command Center (off)", "Session Shelf",
                                        "Pair a Phone or Computer\u2026 (off)"}));
        QMenu *shelf = tray.menu()->actions().at(2)->menu();
        QVERIFY(shelf);
        QCOMPARE(shelf->actions().size(), 3);
        QCOMPARE(shelf->actions().at(0)->text(), QStringLiteral("Show Shelf"));
        QVERIFY(shelf->actions().at(1)->isSeparator());
        // Entry 2 is the one after the separator, and it must report turnOff through the last
        // hook.
        shelf->actions().at(2)->trigger();
        QCOMPARE(ran, std::vector<ShelfMenuVerbs::Does> {ShelfMenuVerbs::Does::turnOff});
        ready = true;
        // The session adds a header, its row and a separator in front, so New Session moves from
        // position 0 to 3; the lines below count on these positions.
        QCOMPARE(texts(), (QStringList {"Needs an answer", "Fix login  Which branch?", "-", "New Session\u2026",
                                        "Open Command Center (off)", "Session Shelf", "Pair a Phone or Computer\u2026 (off)"}));
        // The row wears its kind's dot: gold for a session that needs an answer.
        const QImage dot = tray.menu()->actions().at(1)->icon().pixmap(8, 8).toImage();
        QCOMPARE(dot.size(), QSize(8, 8));
        // The middle of an 8 by 8 picture lies well inside the dot, away from its blended edge.
        QCOMPARE(dot.pixelColor(4, 4).rgb(), ui::Palette::gold.color().rgb());
        QVERIFY(tray.menu()->actions().at(0)->isSeparator()); // the header is a section
        tray.menu()->actions().at(1)->trigger();
        // The hook receives the session's id, not the name that the row shows.
        QCOMPARE(opened, QStringLiteral("s1"));
        tray.menu()->actions().at(3)->trigger();
        QCOMPARE(created, 1);
    }
};

int main(int argc, char **argv)
{
    test::Xvfb xvfb;
    // Without a display no test can run, so the program ends with a failure code here.
    if (!xvfb.start())
        return 1;
    xvfb.useInThisProcess();
    QApplication app(argc, argv);
    TestSystemTray test;
    test.display = xvfb.display();
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_tray.moc"
