// Close (Ctrl+W) in the assembled application against the stand-in acts on the window that has
// the keyboard, pressed there as a person presses it: the settings window and the shelf's panel
// close, a tool window closes its front tab and then itself, the command center page and every
// sheet close nothing, and no session ends from any of them; only the main window showing the
// session's pane ends it.

#include "RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/SettingsWindow.h"
#include "App/ShelfPanelWindow.h"
#include "App/ToolWindow.h"
#include "App/ToolboxController.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "UI/Captions.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace quorvel;
using namespace quorvel::test;

class TestCloseApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    MainWindow *window() const { return m_running->window(); }
    Application *state() const { return m_running->state(); }

    int kills() const
    {
        int n = 0;
        for (const QJsonValue &v : m_running->receivedFrames())
            n += v.toObject().value(QLatin1String("type")) == QLatin1String("session.kill");
        return n;
    }

    // Ctrl+W where the keyboard is: at the window that is active now.
    static void pressClose(QWidget *active)
    {
        QWidget *target = QApplication::focusWidget() && QApplication::focusWidget()->window() == active ? QApplication::focusWidget() : active;
        QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
    }

    template <class T>
    static T *shownWindow()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *w = qobject_cast<T *>(top); w && w->isVisible())
                return w;
        return nullptr;
    }

    static QWidget *activeWindowNamed(const QString &name)
    {
        QWidget *w = QApplication::activeWindow();
        return w && w->objectName() == name ? w : nullptr;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start({standinSession(QStringLiteral("one"), QStringLiteral("idle"), QStringLiteral("g")),
                                  standinSession(QStringLiteral("two"), QStringLiteral("idle"), QStringLiteral("g"))}));
        // No strip: the offscreen platform gives the keyboard to every window shown, the
        // strip's too, which never takes it on a desktop.
        state()->shelfSettings()->setOn(false);
        window()->resize(1300, 820);
        QTRY_VERIFY(!state()->shelf() || state()->shelf()->mode() != ShelfController::Mode::strip);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        state()->selection().setSelection(QStringLiteral("one"));
        QTRY_VERIFY(state()->selection().selectedListedSession().has_value());
        m_running->forgetFrames();
    }
    void cleanup()
    {
        deleteToolWindows();
        m_running.reset();
        m_dir.reset();
    }

    // The settings window and the shelf's panel: the window goes, the session stays.
    void windowsOfTheirOwnClose()
    {
        m_running->app()->showSettings();
        QWidget *settings = nullptr;
        QTRY_VERIFY((settings = activeWindowNamed(QStringLiteral("settings"))));
        pressClose(settings);
        QTRY_VERIFY(!settings->isVisible());

        state()->shelfSettings()->setOn(true);
        QTRY_COMPARE(state()->shelf()->mode(), ShelfController::Mode::strip);
        state()->shelf()->openPanel();
        ShelfPanelWindow *panel = nullptr;
        QTRY_VERIFY((panel = shownWindow<ShelfPanelWindow>()));
        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel));
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == panel);
        pressClose(panel);
        QTRY_VERIFY(!state()->shelf()->isPanelOpen());
        QTRY_VERIFY(!panel->isVisible());

        QTest::qWait(300);
        QCOMPARE(kills(), 0);
        QVERIFY(state()->links().localLink()->session(QStringLiteral("one")));
    }

    // A tool window closes its front tab, then, with none left, itself.
    void aToolWindowClosesItsOwn()
    {
        const ToolTab changes {Tool::changes, QStringLiteral("one")};
        state()->browsers()->show(changes, QStringLiteral("g"));
        QTRY_VERIFY(state()->toolbox()->ready());
        state()->toolbox()->moveToNewWindow(changes, QStringLiteral("g"));
        ToolWindow *tools = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tools = shownWindow<ToolWindow>()), 10000);
        QPointer<ToolWindow> guard(tools);
        tools->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tools));
        QTRY_VERIFY(state()->toolbox()->keyToolWindow().has_value());
        pressClose(tools);
        QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible() || state()->browsers()->state(QStringLiteral("g")).layout().allTabs().empty(), 10000);
        if (guard && guard->isVisible()) {
            guard->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(guard));
            pressClose(guard);
            QTRY_VERIFY(!guard || !guard->isVisible());
        }
        QTest::qWait(300);
        QCOMPARE(kills(), 0);
        QVERIFY(state()->links().localLink()->session(QStringLiteral("one")));
    }

    // The command center page shows no session: nothing closes. Each sheet of the main window
    // closes with Ctrl+W, as with Escape, and no session ends; Ctrl+W in the main window
    // afterwards, over the session's pane, ends that session.
    void theCommandCenterClosesNothingAndSheetsCloseThemselves()
    {
        state()->presentation().setShowsCommandCenter(true);
        QTRY_VERIFY(window()->windowTitle().startsWith(QStringLiteral("Command Center")));
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        pressClose(window());
        QTest::qWait(300);
        QCOMPARE(kills(), 0);
        QVERIFY(state()->presentation().showsCommandCenter());
        state()->presentation().setShowsCommandCenter(false);

        Presentation &p = state()->presentation();
        const std::vector<std::tuple<QString, std::function<void(bool)>, std::function<bool()>>> sheets {
            {QStringLiteral("New Session"), [&p](bool on) { p.setCreatingSession(on); }, [&p] { return p.isCreatingSession(); }},
            {QStringLiteral("Published Links"), [&p](bool on) { p.setShowingPublishedLinks(on); }, [&p] { return p.isShowingPublishedLinks(); }},
            {QStringLiteral("Pair a Phone"), [&p](bool on) { p.setPairingPhone(on); }, [&p] { return p.isPairingPhone(); }},
            {QStringLiteral("Add Computer"), [&p](bool on) { p.setAddingComputer(on); }, [&p] { return p.isAddingComputer(); }},
            {QStringLiteral("Command Center settings"), [&p](bool on) { p.setCommandCenterSettingsOpen(on); },
             [&p] { return p.isCommandCenterSettingsOpen(); }},
        };
        for (const auto &[name, present, shown] : sheets) {
            present(true);
            QDialog *sheet = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget())) && sheet->isVisible(), qPrintable(name), 10000);
            QTRY_VERIFY2(QApplication::activeWindow() == sheet, qPrintable(name));
            QPointer<QDialog> guard(sheet);
            pressClose(sheet);
            QTRY_VERIFY2(!shown(), qPrintable(name));
            QTRY_VERIFY2(!guard || !guard->isVisible(), qPrintable(name));
            QTRY_VERIFY2(!QApplication::activeModalWidget(), qPrintable(name));
            QTest::qWait(300);
            QVERIFY2(kills() == 0, qPrintable(name));
            QVERIFY2(state()->links().localLink()->session(QStringLiteral("one")), qPrintable(name));
        }

        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY(window()->windowTitle().endsWith(QStringLiteral("2 sessions")));
        pressClose(window());
        QTRY_COMPARE_WITH_TIMEOUT(m_running->framesFor(QStringLiteral("session.kill"), QStringLiteral("one")), 1, 10000);
        QCOMPARE(kills(), 1);
    }

    // An end the service has not answered yet: the session's row and its pane's header both
    // say "Ending…", and go on saying it while the end waits.
    void anEndThatWaitsReadsTheSameInRowAndHeader()
    {
        m_running->service()->standin().control("POST", QStringLiteral("/test/quiet"), {{QStringLiteral("types"), QJsonArray {QStringLiteral("session.kill")}}});
        const auto header = [this]() -> PaneHeader * {
            for (PaneHeader *h : window()->findChildren<PaneHeader *>())
                if (h->isVisible() && h->session().id == QLatin1String("one"))
                    return h;
            return nullptr;
        };
        const auto row = [this]() -> SidebarRowButton * {
            for (SidebarRowButton *r : window()->findChildren<SidebarRowButton *>())
                if (r->isVisible() && r->session().id == QLatin1String("one"))
                    return r;
            return nullptr;
        };
        QTRY_VERIFY(header() && row());
        QVERIFY(header()->statusWord()->text() != QStringLiteral("Ending\u2026"));
        pressClose(window());
        QTRY_COMPARE_WITH_TIMEOUT(kills(), 1, 10000);
        QTRY_COMPARE(row()->row()->shownWord(), std::optional<QString>(QStringLiteral("Ending\u2026")));
        QTRY_COMPARE(header()->statusWord()->text(), QStringLiteral("Ending\u2026"));
        QTest::qWait(500);
        QCOMPARE(row()->row()->shownWord(), std::optional<QString>(QStringLiteral("Ending\u2026")));
        QCOMPARE(header()->statusWord()->text(), QStringLiteral("Ending\u2026"));
    }
};

QTEST_MAIN(TestCloseApp)
#include "test_close_app.moc"
