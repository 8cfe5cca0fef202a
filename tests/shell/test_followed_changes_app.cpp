// What the window follows while it waits for nothing, in the assembled application against the
// stand-in service: its watchers no longer look once a second, so each is shown here to still
// see what it watches.
// - A running clock ("Working · 5 min") turns at its minute, on a clock the test moves: not a
//   moment before, and at that moment; a minimised window's clocks are not woken, and read the
//   time again once the window is back.
// - A session that starts planning gets its plan tab, and the plan file changed on disk shows
//   in it.
// - A file written into a session's git work tree shows in its Changes tab.
// - A board written into a canvas folder shows on the canvas page.

#include "RunningApp.h"
#include "App/Selection.h"
#include "tests/canvas/CanvasPages.h"
#include "tests/support/Git.h"
#include "tests/support/ManualTextClock.h"

#include "App/CanvasPane.h"
#include "App/ChangesController.h"
#include "App/ToolboxController.h"
#include "Features/Changes/Views/ChangesPane.h"
#include "Features/Changes/Views/ChangesRows.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Plans/Views/PlanPane.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

const QDateTime started(QDate(2026, 1, 1), QTime(10, 0), Qt::UTC);

QJsonObject entry(const QString &kind, const QString &text, const QDateTime &at)
{
    return {{QStringLiteral("kind"), kind}, {QStringLiteral("text"), text}, {QStringLiteral("at"), at.toString(Qt::ISODateWithMs)}};
}

template <class T> QList<T *> shown(QWidget *window)
{
    QList<T *> out;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (auto *t = dynamic_cast<T *>(w); t && w->isVisible())
            out << t;
    return out;
}

QString planText(views::PlanPane *pane)
{
    QString raw = pane->editor()->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return raw;
}

QByteArray board(const char *title)
{
    return QByteArray("<!doctype html><html><head><title>") + title + "</title><meta name=\"board\" content=\"400x300\">"
        "<style>html,body{margin:0;background:#def}</style></head><body><h1>" + title + "</h1></body></html>";
}

} // namespace

class TestFollowedChangesApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;
    QString m_run;
    ManualClock m_clock;
    std::unique_ptr<ui::TextClocks> m_clocks;

    Application *state() const { return m_running->state(); }
    QString group(const char *name) const { return QString::fromLatin1(name) + QLatin1Char('-') + m_run; }
    QString folder(const char *name) const { return m_dir->path() + QLatin1Char('/') + QString::fromLatin1(name); }
    QString planPath() const { return folder("plan") + QStringLiteral("/PLAN.md"); }
    QString canvasFolder() const { return folder("draw") + QStringLiteral("/.quorvel/canvas"); }

    // The session's toolbox in front, showing this tab.
    void showTab(const QString &session, const ToolTab &tab, const QString &groupKey)
    {
        state()->selection().setSelection(session);
        state()->browsers()->show(tab, groupKey);
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
    }
    // The moment the clocks wait for, as text a failed comparison shows.
    QString nextWake() const
    {
        const auto at = m_clocks->nextWake();
        return at ? at->toString(Qt::ISODateWithMs) : QStringLiteral("none");
    }
    static QString moment(const QDateTime &at) { return at.toString(Qt::ISODateWithMs); }
    // The busy session's card, once shown: its clock waits only while it is, and the pane can
    // be shown a turn before its card.
    NowCard *nowCard() const
    {
        for (PaneView *pane : m_running->window()->findChildren<PaneView *>())
            if (pane->session().id == QLatin1String("busy") && pane->isVisible())
                if (auto *card = pane->findChild<NowCard *>(); card && card->isVisible())
                    return card;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(QStringLiteral("Quorvel"));
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/followed-XXXXXX"));
        QVERIFY(m_dir->isValid());
        m_run = QUuid::createUuid().toString(QUuid::Id128).left(8);

        // A work tree with one commit and nothing changed since.
        QVERIFY(QDir().mkpath(folder("work")));
        QVERIFY(git(folder("work"), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")}));
        writeFile(folder("work") + QStringLiteral("/README.md"), "The shop.\n");
        QVERIFY(git(folder("work"), {QStringLiteral("add"), QStringLiteral(".")}));
        QVERIFY(git(folder("work"), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")}));
        // A canvas with one board; the plan's folder.
        writeFile(canvasFolder() + QStringLiteral("/R1 First.html"), board("First"));
        QVERIFY(QDir().mkpath(folder("plan")));

        QJsonObject busy = standinSession(QStringLiteral("busy"), QStringLiteral("working"), group("busy"));
        busy.insert(QStringLiteral("statusSince"), started.toString(Qt::ISODateWithMs));
        QJsonObject plan = standinSession(QStringLiteral("plan"), QStringLiteral("idle"), group("plan"));
        plan.insert(QStringLiteral("cwd"), folder("plan"));
        QJsonObject work = standinSession(QStringLiteral("work"), QStringLiteral("idle"), group("work"));
        work.insert(QStringLiteral("cwd"), folder("work"));
        QJsonObject draw = standinSession(QStringLiteral("draw"), QStringLiteral("idle"), group("draw"));
        draw.insert(QStringLiteral("cwd"), folder("draw"));
        const QJsonArray sessions {
            QJsonObject {{QStringLiteral("session"), busy},
                         {QStringLiteral("activity"), QJsonArray {entry(QStringLiteral("asked"), QStringLiteral("Make the shop."), started)}}},
            QJsonObject {{QStringLiteral("session"), plan}, {QStringLiteral("planFile"), planPath()}},
            QJsonObject {{QStringLiteral("session"), work}},
            QJsonObject {{QStringLiteral("session"), draw}}};
        m_running = std::make_unique<RunningApp>(m_dir->path());
        QVERIFY(m_running->start(sessions));
        m_running->window()->resize(1500, 1000);
        // Half past the fifth minute of the busy session's turn.
        m_clocks = ManualTextClock::clocks(m_clock, started.addSecs(5 * 60 + 30));
        ui::TextClocks::install(m_running->window(), m_clocks.get());
    }

    void cleanupTestCase()
    {
        m_running.reset();
        m_clocks.reset();
        m_dir.reset();
    }

    void aRunningClockTurnsAtItsMinute()
    {
        state()->selection().setSelection(QStringLiteral("busy"));
        QTRY_VERIFY(nowCard());
        QTRY_COMPARE(nowCard()->shownLabel(), QStringLiteral("Working · 5 min"));
        // The one wait is for the minute: nothing wakes before it.
        QCOMPARE(nextWake(), moment(started.addSecs(6 * 60)));
        m_clock.advance(29'999ms);
        QCOMPARE(nowCard()->shownLabel(), QStringLiteral("Working · 5 min"));
        m_clock.advance(1ms);
        QCOMPARE(nowCard()->shownLabel(), QStringLiteral("Working · 6 min"));
        QCOMPARE(nextWake(), moment(started.addSecs(7 * 60)));

        // Minimised, its clocks are not woken again; back, they read the time.
        m_running->window()->showMinimized();
        QTRY_VERIFY(m_running->window()->isMinimized());
        m_clock.advance(60s);
        QCOMPARE(nowCard()->shownLabel(), QStringLiteral("Working · 6 min"));
        QCOMPARE(nextWake(), QStringLiteral("none"));
        m_running->window()->showNormal();
        QTRY_COMPARE(nowCard()->shownLabel(), QStringLiteral("Working · 7 min"));
        QCOMPARE(nextWake(), moment(started.addSecs(8 * 60)));
    }

    void aPlanFileChangedOnDiskShowsInItsTab()
    {
        state()->selection().setSelection(QStringLiteral("plan"));
        if (!state()->toolbox()->isMainToolboxOpen())
            state()->toolbox()->toggleToolbox();
        QVERIFY(shown<views::PlanPane>(m_running->window()).isEmpty());
        // The session starts planning: its tab opens by itself.
        QCOMPARE(m_running->service()->post(QStringLiteral("/test/plan"), "{\"sessionId\":\"plan\",\"planning\":true}"), 200);
        QTRY_COMPARE_WITH_TIMEOUT(shown<views::PlanPane>(m_running->window()).size(), 1, 10000);
        writeFile(planPath(), "# Plan: Shop\n- a page\n");
        QTRY_VERIFY_WITH_TIMEOUT(shown<views::PlanPane>(m_running->window()).first()->showsEditor(), 10000);
        QTRY_COMPARE(planText(shown<views::PlanPane>(m_running->window()).first()), QStringLiteral("# Plan: Shop\n- a page\n"));
        writeFile(planPath(), "# Plan: Shop\n- a page\n- a cart\n");
        QTRY_COMPARE_WITH_TIMEOUT(planText(shown<views::PlanPane>(m_running->window()).first()),
                                  QStringLiteral("# Plan: Shop\n- a page\n- a cart\n"), 10000);
    }

    void aChangedWorkTreeShowsInTheChangesTab()
    {
        QTRY_VERIFY_WITH_TIMEOUT(state()->links().localLink()->session(QStringLiteral("work"))->changes, 20000);
        showTab(QStringLiteral("work"), ToolTab {Tool::changes, QStringLiteral("work")}, group("work"));
        QTRY_COMPARE_WITH_TIMEOUT(shown<views::ChangesPane>(m_running->window()).size(), 1, 10000);
        views::ChangesPane *pane = shown<views::ChangesPane>(m_running->window()).first();
        const auto rows = [pane] {
            QStringList paths;
            for (views::ChangedFileRow *row : shown<views::ChangedFileRow>(pane))
                paths << row->file().path;
            return paths;
        };
        QTRY_VERIFY_WITH_TIMEOUT(pane->shownTab(), 10000);
        QCOMPARE(rows(), QStringList());
        writeFile(folder("work") + QStringLiteral("/cart.txt"), "a cart\n");
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList {QStringLiteral("cart.txt")}, 20000);
    }

    void aNewCanvasBoardShows()
    {
        showTab(QStringLiteral("draw"), ToolTab {Tool::canvas, std::nullopt}, group("draw"));
        const auto pane = [this]() -> CanvasPane * {
            const auto panes = shown<CanvasPane>(m_running->window());
            return panes.isEmpty() ? nullptr : panes.first();
        };
        QTRY_VERIFY_WITH_TIMEOUT(pane(), 20000);
        const QString boards = QStringLiteral("Array.from(document.querySelectorAll('.board')).map(b=>b.dataset.file).join('|')");
        QCOMPARE(waitJs(pane()->page(), boards, QStringLiteral("R1 First.html"), 30000), QStringLiteral("R1 First.html"));
        // The newest revision's row comes first.
        writeFile(canvasFolder() + QStringLiteral("/R2 Second.html"), board("Second"));
        QCOMPARE(waitJs(pane()->page(), boards, QStringLiteral("R2 Second.html|R1 First.html"), 10000),
                 QStringLiteral("R2 Second.html|R1 First.html"));
    }
};

QTEST_MAIN(TestFollowedChangesApp)
#include "test_followed_changes_app.moc"
