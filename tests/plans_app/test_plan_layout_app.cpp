// Only the person's edits reach a plan file, in the assembled application against the stand-in
// service that serves the plan from disk: with the plan tab shown, resizing the window (the
// text's margin follows the pane's width) and switching groups back and forth sends no
// plan.write and leaves the file untouched; a line the agent appends just after a resize or a
// switch stays in the file and shows in the tab.

#include "../shell/RunningApp.h"
#include "App/PlansController.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "tests/comments/CommentPeers.h"
#include "tests/plans/PlanFileIo.h"

#include "Features/Plans/Views/PlanEditor.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

QString textOf(views::PlanTextEdit *editor)
{
    QString raw = editor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

// The two layout changes every case is run through (relayout's `how`).
void layoutChanges()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("resize") << u"resize"_s;
    QTest::newRow("group switch") << u"switch"_s;
}

} // namespace

class TestPlanLayoutApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    QString planPath() const { return m_dir->path() + u"/login/PLAN.md"_s; }
    Application *state() const { return m_running->state(); }
    QWidget *window() const { return m_running->window(); }
    views::PlanPane *pane() const
    {
        for (views::PlanPane *p : window()->findChildren<views::PlanPane *>())
            if (p->isVisible())
                return p;
        return nullptr;
    }
    SidebarRowButton *card(const QString &id) const
    {
        for (auto *c : window()->findChildren<SidebarRowButton *>())
            if (c->isVisible() && c->session().id == id)
                return c;
        return nullptr;
    }
    // A click on a session's card where the window system puts it.
    void clickCard(const QString &id)
    {
        SidebarRowButton *c = nullptr;
        QTRY_VERIFY((c = card(id)) != nullptr);
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, c->mapTo(window(), QPoint(40, 12)));
        QTRY_COMPARE(state()->selection().selection(), std::optional<QString>(id));
    }
    int planWrites() const
    {
        int n = 0;
        for (const QJsonValue &v : m_running->receivedFrames())
            n += v.toObject().value(QLatin1String("type")).toString() == QLatin1String("plan.write");
        return n;
    }
    // The plan tab of s1 in front, its text shown and editable.
    void showPlan()
    {
        state()->selection().setSelection(u"s1"_s);
        state()->plans()->openPlan(*state()->links().localLink()->session(u"s1"_s));
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QTRY_VERIFY_WITH_TIMEOUT(pane() && pane()->showsEditor(), 20000);
        QTRY_VERIFY(!pane()->editor()->isReadOnly());
        QTRY_COMPARE(textOf(pane()->editor()), readFile(planPath()));
    }
    // What the person does that changes only how the plan is laid out.
    void relayout(const QString &how, int round)
    {
        if (how == u"resize"_s) {
            window()->resize(round % 2 ? m_wide : m_narrow);
        } else {
            clickCard(u"s2"_s);
            QTest::qWait(30);
            clickCard(u"s1"_s);
        }
        QTRY_VERIFY(pane() && pane()->showsEditor());
    }

    QSize m_wide {1800, 900};
    QSize m_narrow {760, 900};

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        SettingsStore::standard()->remove(settings::groupBrowsers.key());
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + u"/plan-layout-XXXXXX"_s);
        const QString group = u"login-"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QJsonObject scripted = loginPlanSession(m_dir->path() + u"/login"_s, group);
        QJsonArray sessions = scripted.value(QLatin1String("sessions")).toArray();
        QJsonObject other = standinSession(u"s2"_s, u"idle"_s, u"other-"_s + group);
        other.insert(u"cwd"_s, m_dir->path());
        sessions.append(QJsonObject {{u"session"_s, other}});
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start(sessions));
        window()->resize(m_wide);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        showPlan();
        // The two sizes lay the text out with different margins, so a resize moves the layout.
        const qreal wideMargin = pane()->editor()->document()->documentMargin();
        window()->resize(m_narrow);
        QTRY_VERIFY2(pane()->editor()->document()->documentMargin() != wideMargin,
                     qPrintable(u"the plan is %1 px wide in the narrow window"_s.arg(pane()->editor()->width())));
        window()->resize(m_wide);
        QTRY_COMPARE(pane()->editor()->document()->documentMargin(), wideMargin);
        // Longer than the pause after which an edit is saved: whatever the start wrote is done.
        QTest::qWait(800);
    }
    void cleanupTestCase()
    {
        m_running.reset();
        m_dir.reset();
    }

    void layoutAloneWritesNothing_data() { layoutChanges(); }
    void layoutAloneWritesNothing()
    {
        QFETCH(QString, how);
        showPlan();
        QTest::qWait(800);
        m_running->forgetFrames();
        const QByteArray before = readFile(planPath()).toUtf8();
        const QDateTime modified = QFileInfo(planPath()).lastModified();
        for (int round = 0; round < 20; ++round)
            relayout(how, round);
        window()->resize(m_wide);
        // Longer than the pause after which an edit is saved.
        QTest::qWait(1000);
        QCOMPARE(planWrites(), 0);
        QCOMPARE(QFileInfo(planPath()).lastModified(), modified);
        QCOMPARE(readFile(planPath()).toUtf8(), before);
        QCOMPARE(textOf(pane()->editor()), QString::fromUtf8(before));
    }

    // The agent appends a line within 0.15 s of the layout change: the line stays on disk and
    // shows in the tab; nothing is written over it.
    void theAgentsLineAfterALayoutChangeStays_data() { layoutChanges(); }
    void theAgentsLineAfterALayoutChangeStays()
    {
        QFETCH(QString, how);
        showPlan();
        QTest::qWait(800);
        m_running->forgetFrames();
        const QString line = u"3. Agent's line after a "_s + how + u"\n"_s;
        const QString expected = readFile(planPath()) + line;
        for (int round = 0; round < 3; ++round)
            relayout(how, round);
        QElapsedTimer since;
        since.start();
        QTest::qWait(40);
        QFile f(planPath());
        QVERIFY(f.open(QIODevice::Append));
        f.write(line.toUtf8());
        f.close();
        QVERIFY2(since.elapsed() < 150, qPrintable(u"the line came %1 ms after the change"_s.arg(since.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(textOf(pane()->editor()), expected, 5000);
        // Longer than the pause after which an edit is saved.
        QTest::qWait(1000);
        QCOMPARE(readFile(planPath()), expected);
        QCOMPARE(textOf(pane()->editor()), expected);
        QCOMPARE(planWrites(), 0);
        window()->resize(m_wide);
    }
};

QTEST_MAIN(TestPlanLayoutApp)
#include "test_plan_layout_app.moc"
