// A paired computer shown in the assembled application, a second stand-in playing it: the
// window follows that computer's sessions (the area, its title and subtitle), and the View
// menu and a pane's drop hint name it as the person named it.

#include "RunningApp.h"
#include "App/Selection.h"

#include "App/ComputersController.h"
#include "Features/Composer/Views/PaneDropZone.h"
#include "Features/Session/Views/Pane/PaneFill.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "tests/support/Standin.h"
#include "UI/Typography.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::views;
using namespace Qt::StringLiterals;

namespace {

const QString kFar = u"standin-far"_s;

QJsonObject farSession(const QString &id)
{
    QJsonObject s = standinSession(id, u"idle"_s, u"gf"_s);
    s.insert("cwd", u"/home/ada/far"_s);
    return s;
}

} // namespace

class TestPairedViewsApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    std::unique_ptr<Standin> m_far;
    MacLink *m_farLink = nullptr;

    Application *state() const { return m_running->state(); }
    MainWindow *window() const { return m_running->window(); }
    PaneView *pane(const QString &id) const
    {
        for (PaneView *p : window()->findChildren<PaneView *>())
            if (p->isVisible() && p->session().id == id)
                return p;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_running = std::make_unique<RunningApp>(m_dir.path());
        QVERIFY(m_running->start({standinSession(u"a"_s, u"idle"_s, u"gl"_s)}));
        window()->resize(1300, 860);
        QVERIFY(QTest::qWaitForWindowExposed(window()));

        const QJsonObject script {{"daemon", QJsonObject {{"id", kFar}, {"name", "studio-7f3a"}}},
                                  {"tokens", QJsonArray {"dev-token"}},
                                  {"sessions", QJsonArray {QJsonObject {{"session", farSession(u"f1"_s)}}}}};
        QVERIFY(QDir().mkpath(m_dir.path() + u"/far"_s));
        m_far = std::make_unique<Standin>(m_dir.path() + u"/far"_s);
        QVERIFY(m_far->start({QJsonDocument(script).toJson(QJsonDocument::Compact)}));
        state()->computers()->addComputer(m_far->record(kFar, u"studio-7f3a"_s));
        QVERIFY(QTest::qWaitFor([&] {
            m_farLink = state()->computers()->remoteLink(kFar);
            return m_farLink && m_farLink->isConnected() && m_farLink->sessions().size() == 1;
        }, 20000));
        QCOMPARE(state()->links().shownComputer(), std::optional<QString>(kFar));
        // The person names the computer in its style form.
        state()->computers()->restyleComputer(kFar, u"Attic"_s, ComputerTile::Ink::teal);
        QTRY_COMPARE(state()->computers()->computerName(kFar), u"Attic"_s);
    }
    void cleanupTestCase()
    {
        if (m_running && m_running->state())
            state()->computers()->removeComputer(kFar);
        m_running.reset();
        m_far.reset();
    }

    // A session that joins the shown group on the paired computer redraws the window's title
    // and subtitle with the group's new size.
    void theWindowFollowsThePairedComputer()
    {
        state()->selection().setSelection(u"f1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(pane(u"f1"_s), 10000);
        QTRY_VERIFY(window()->windowTitle().endsWith(u"\u2014 1 session"_s));
        const QJsonObject frame {{"type", "session.updated"}, {"session", farSession(u"f2"_s)}};
        QCOMPARE(m_far->control("POST", u"/test/push"_s, {{"frames", QJsonArray {frame}}}).status, 200);
        QTRY_VERIFY_WITH_TIMEOUT(pane(u"f2"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window()->windowTitle().endsWith(u"\u2014 2 sessions"_s), 5000);
    }

    // The View menu's computer items carry the name the person gave, the shown one checked.
    void theViewMenuNamesTheComputerAsNamed()
    {
        QAction *item = m_running->menuItem(u"Attic"_s);
        QVERIFY(item);
        QVERIFY(item->isCheckable() && item->isChecked());
        QVERIFY(!m_running->menuItem(u"studio-7f3a"_s));
    }

    // Files dragged over a pane of the paired computer: the hint says they are uploaded to it,
    // by the name the person gave.
    void theDropHintNamesTheComputerAsNamed()
    {
        state()->selection().setSelection(u"f1"_s);
        PaneView *p = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((p = pane(u"f1"_s)), 10000);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_dir.filePath(u"shot.png"_s))});
        QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(p, &enter);
        QVERIFY(enter.isAccepted());
        PaneDropOverlay *overlay = paneDropOverlay(p);
        QVERIFY(overlay && overlay->isVisible());
        QCOMPARE(overlay->hintText(), u"1 item. Images are uploaded to Attic; other files stay on this computer."_s);
        QDragLeaveEvent leave;
        QApplication::sendEvent(p, &leave);
    }
};

QTEST_MAIN(TestPairedViewsApp)
#include "test_paired_views_app.moc"
