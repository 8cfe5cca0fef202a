// The main loop against the stand-in, in the assembled application: a session made from the
// New Session sheet (File ▸ New Session…, a folder typed as "~/shop", Return) turns ready, takes a prompt
// typed into its composer, works through its steps and reaches done; in terminal view its
// pane shows the agent's screen.

#include "RunningApp.h"
#include "App/Selection.h"
#include "TestArtifacts.h"
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "tests/support/PictureProbe.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Launcher/Views/FolderLauncher.h"
#include "Features/Session/Model/ClaudeStartup.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/Terminal/Views/TerminalView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

template <typename T>
T *findShown(const std::function<bool(T *)> &match = {})
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (T *w : top->findChildren<T *>())
            if (w->isVisible() && (!match || match(w)))
                return w;
    return nullptr;
}

std::optional<QStringList> screenLines(MacLink *link, const QString &id)
{
    const auto found = link->screens().find(id);
    if (found == link->screens().end())
        return std::nullopt;
    QStringList lines;
    for (const QString &line : found->second.lines)
        lines << line;
    return lines;
}

QString screenText(const TerminalView *view)
{
    QStringList rows;
    for (int y = 0; y < view->rowCount(); ++y)
        rows << view->rowText(y, true);
    return rows.join(QLatin1Char('\n'));
}

} // namespace

class TestNewSessionAgent : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void aNewSessionTakesAPromptAndShowsTheAgentsScreen()
    {
        RunningApp running(m_dir->path());
        QVERIFY(running.start({standinSession(QStringLiteral("seed"), QStringLiteral("idle"), QStringLiteral("g"))}));
        sessionViewMode::write(SessionViewMode::activity);
        running.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(running.window()));
        MacLink *link = running.state()->links().localLink();

        // The New Session sheet from its menu item; a folder typed as the person types it.
        QAction *newSession = running.menuItem(QStringLiteral("New Session\u2026"));
        QVERIFY(newSession && newSession->isEnabled());
        newSession->trigger();
        QPointer<FolderLauncher> launcher;
        QTRY_VERIFY_WITH_TIMEOUT((launcher = findShown<FolderLauncher>()), 10000);
        QTRY_VERIFY(launcher->searchField()->hasFocus());
        QTest::keyClicks(launcher->searchField(), QStringLiteral("~/shop"));
        QTest::qWait(300); // the typed row comes with the next listing
        QTest::keyClick(launcher->searchField(), Qt::Key_Return);
        const QString id = QStringLiteral("qv-shop");
        QTRY_VERIFY_WITH_TIMEOUT(link->session(id).has_value(), 15000);
        QTRY_VERIFY(!launcher || !launcher->isVisible());
        QTRY_COMPARE(running.state()->selection().selection(), id);
        // The service names the folder in full; the agent starts up and draws its input box.
        QCOMPARE(link->session(id)->cwd, QDir::homePath() + QStringLiteral("/shop"));
        QCOMPARE(link->session(id)->agent.rawValue, QStringLiteral("claude"));
        QTRY_VERIFY_WITH_TIMEOUT(ClaudeStartup::of(screenLines(link, id)).kind == ClaudeStartup::Kind::ready, 20000);

        // A prompt typed into the new session's composer and sent with Return.
        QPointer<views::PaneComposer> composer;
        QTRY_VERIFY((composer = findShown<views::PaneComposer>([&](views::PaneComposer *c) { return c->sessionId() == id; })));
        QTest::mouseClick(composer->textField()->viewport(), Qt::LeftButton);
        QTest::keyClicks(composer->textField(), QStringLiteral("Add a health check endpoint"));
        QTest::keyClick(composer->textField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(link->session(id)->status == SessionStatus::working, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(link->session(id)->step.has_value(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(link->session(id)->status == SessionStatus::waiting && link->session(id)->waitingFor == WaitingFor::done,
                                 30000);
        const auto entries = link->activity().at(id).entries;
        QVERIFY(entries.size() >= 2);
        QCOMPARE(entries.front().kind, ActivityEntry::Kind::asked);
        QCOMPARE(entries.front().text, QStringLiteral("Add a health check endpoint"));
        QCOMPARE(entries.back().kind, ActivityEntry::Kind::said);
        QCOMPARE(running.framesFor(QStringLiteral("input"), id), 1);
        saveArtifact(running.window(), QStringLiteral("new-session-agent-activity"));
        {
            // The session's activity shows the prompt that was sent, in the window's ink.
            QPointer<PaneActivity> feed;
            QTRY_VERIFY((feed = findShown<PaneActivity>([&](PaneActivity *f) { return f->isVisible() && widgetShowing(f, entries.front().text) != nullptr; })));
            const QImage shot = picture(running.window());
            QVERIFY2(textInk(shot, running.window(), entries.front().text, feed) >= 40, qPrintable(shownWords(feed)));
        }

        // In terminal view its pane shows the agent's screen, with the prompt in it.
        sessionViewMode::write(SessionViewMode::terminal);
        QPointer<TerminalView> view;
        QTRY_VERIFY_WITH_TIMEOUT((view = findShown<TerminalView>([](TerminalView *v) {
                                      return screenText(v).contains(QStringLiteral("Claude Code stand-in"));
                                  })),
                                 20000);
        QTRY_VERIFY(screenText(view).contains(QStringLiteral("> Add a health check endpoint")));
        QVERIFY(screenText(view).contains(QStringLiteral("\u276f")));
        saveArtifact(running.window(), QStringLiteral("new-session-agent-terminal"));
        {
            // The agent's screen is drawn in the pane: glyphs stand out from the terminal's ground.
            const QImage shot = picture(running.window());
            const QColor ground = colourAt(shot, running.window(), view, QPointF(2, view->height() - 2));
            QVERIFY(pixelsBeyond(shot, running.window(), view, ground) >= 200);
        }
        sessionViewMode::write(SessionViewMode::activity);
    }
};

QTEST_MAIN(TestNewSessionAgent)
#include "test_new_session_agent.moc"
