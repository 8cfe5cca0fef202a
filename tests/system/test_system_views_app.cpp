// The diagnostics' views on the real application state: the recovery screen's choices, the
// sheets the root view presents over it, the Help menu's report, the search switch; and no
// report text holds a secret placed where a report could pick it up.

#include "TestApplication.h"
#include "App/AppHosts.h"
#include "App/AppSidebarContext.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ApplicationParts.h"
#include "App/AppViews.h"
#include "App/RootView.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/RunLog.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/System/Model/SystemReport.h"
#include "Features/System/Views/RecoveryView.h"
#include "Features/System/Views/ReportSheet.h"
#include "Features/System/Views/ResetSheet.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "Protocol/DaemonFrame.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Typography.h"

#include "tests/support/TestApplication.h"
#include "tests/system/SystemSamples.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The quiet hooks on this computer's clock and zone.
std::shared_ptr<TestReportHost> liveHooks()
{
    // The leak test formats its own copy of the report with the current time and the system zone,
    // so the sheet it opens has to run on the same clock and zone.
    auto h = quietHost();
    h->clock = [] { return QDateTime::currentDateTime(); };
    h->timeZone = QTimeZone::systemTimeZone();
    return h;
}

} // namespace

// Qt Test calls init and cleanup around each test function, and around each row of a data-driven
// one, so a phase, selection or incident set on the application in one test doesn't reach the
// next.
class TestSystemViewsApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Application> m_state;
    // Built from a raw pointer to the application, so it is made after m_state and reset before
    // it.
    std::unique_ptr<AppHosts> m_hosts;

    // Valid only between init and cleanup, since it dereferences m_state without a check.
    Application &state() { return *m_state; }

private slots:
    void initTestCase()
    {
        // Runs once, ahead of the first init, so the fonts and the application's parts are in
        // place before an application or a view is made.
        ui::loadFonts();
        installApplicationParts();
    }


    void init()
    {
        // The order matters: the application is given the directory's path, and the hosts are
        // given the application.
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = test::makeApplication(m_dir->path());
        m_hosts = std::make_unique<AppHosts>(m_state.get());
    }


    void cleanup()
    {
        // The reverse of init: the hosts go while the application they point to still exists, and
        // the directory is removed only after the application has ended.
        m_hosts.reset();
        QVERIFY(quorvel::test::endApplication(m_state));
        m_dir.reset();
    }


    // "Open" closes every toolbox and turns the panes to activity; "Try Again" leaves both.
    void recoveryChoices_data()
    {
        // "clean" picks Open over Try Again and also gives the expected outcome. "byReturn"
        // replaces the click with a key press, so it only makes sense in a row where clean is
        // true.
        QTest::addColumn<bool>("clean");
        QTest::addColumn<bool>("byReturn");
        QTest::newRow("open") << true << false;
        QTest::newRow("return presses open") << true << true;
        QTest::newRow("try again") << false << false;
    }


    void recoveryChoices()
    {
        QFETCH(bool, clean);
        QFETCH(bool, byReturn);
        const QString group = QStringLiteral("g1");
        // The starting state is the opposite of what Open leaves: an open toolbox holding one tab,
        // and panes in terminal mode. A choice that did nothing would therefore fail the open
        // rows.
        state().browsers()->setOpen(true, group);
        state().browsers()->show(ToolTab {Tool::plan, std::nullopt}, group);
        sessionViewMode::write(SessionViewMode::terminal);
        state().runtime().recovery()->setScreen(Recovery::Reason::asked);
        // Made without a parent, so the unique_ptr is the sole owner. The cast only borrows the
        // view, to reach its buttons.
        std::unique_ptr<QWidget> view(makeRecoveryScreen(&state(), nullptr));
        auto *screen = qobject_cast<RecoveryView *>(view.get());
        view->show();
        // The key goes to the view itself and not to a button, so the view has to turn Return into
        // the Open choice.
        if (byReturn)
            QTest::keyClick(view.get(), Qt::Key_Return);
        else
            (clean ? screen->openButton() : screen->tryAgainButton())->click();
        // Checked without waiting: the choice must clear the screen within the click or key press
        // itself. Only the launch that follows is polled for.
        QCOMPARE(state().runtime().recovery()->screen(), std::nullopt);
        const ToolboxStore::State after = state().browsers()->state(group);
        // For the open rows clean is true, so isOpen must be false and the mode activity. For "try
        // again" clean is false, so the toolbox stays open and the mode stays terminal.
        QCOMPARE(after.isOpen, !clean);
        QCOMPARE(sessionViewMode::read(), clean ? SessionViewMode::activity : SessionViewMode::terminal);
        // The tabs stay, the toolbox closed or not.
        const std::vector<ToolTab> tabs = after.layout().allTabs();
        QVERIFY(std::find(tabs.begin(), tabs.end(), ToolTab {Tool::plan, std::nullopt}) != tabs.end());
        // The launch went on: the onboarding gate or the connection attempt changed the phase.
        QTRY_VERIFY_WITH_TIMEOUT(state().runtime().phase().kind != Runtime::Phase::Kind::starting || state().runtime().onboarding(), 30000);
    }


    void recoverySheetsStayOverTheScreen()
    {
        Recovery *recovery = state().runtime().recovery();
        // The incident and the reason are set before the root view exists, so its constructor and
        // first show must pick the recovery cover from state already there, not from a change
        // signal.
        recovery->setIncident(sampleRun(false));
        recovery->setScreen(Recovery::Reason::failedToOpen);
        QWidget window;
        window.setObjectName(QStringLiteral("main-test"));
        window.resize(900, 700);
        // The window owns the root view and is a local, so both are gone before cleanup resets the
        // hosts that the view was given. The window has no layout here, hence the explicit resize.
        auto *root = new RootView(&state(), *m_hosts, &window);
        root->resize(900, 700);
        window.show();
        QCOMPARE(root->shownCover(), RootView::Cover::recovery);
        auto *screen = qobject_cast<RecoveryView *>(root->coverWidget());
        QVERIFY(screen);
        screen->resetButton()->click();
        QVERIFY(recovery->isResetting());
        QTRY_VERIFY(root->resetSheet() && root->resetSheet()->isVisible());
        // A QPointer turns null when its object is destroyed, so the wait below proves that the
        // cancelled dialog was deleted and not merely hidden.
        QPointer<QDialog> reset(root->resetSheet());
        reset->findChild<ResetSheet *>()->cancelButton()->click();
        QVERIFY(!recovery->isResetting());
        QTRY_VERIFY(!reset);
        QCOMPARE(root->shownCover(), RootView::Cover::recovery);

        screen->reportButton()->click();
        QTRY_VERIFY(root->reportSheet() && root->reportSheet()->isVisible());
        // Escape closes the sheet; the flag goes back and the screen stays, the launch held.
        QTest::keyClick(root->reportSheet(), Qt::Key_Escape);
        QTRY_VERIFY(!recovery->isReporting());
        QTRY_VERIFY(!root->reportSheet());
        QCOMPARE(root->shownCover(), RootView::Cover::recovery);
        QCOMPARE(state().runtime().phase().kind, Runtime::Phase::Kind::starting);
        // The label follows the incident once a report about it is done.
        recovery->finishReport(Recovery::Outcome::saved);
        QCOMPARE(screen->reportButton()->text(), QStringLiteral("Report a Problem\u2026"));
    }


    void helpMenuOpensBothSheets()
    {
        // The sheet is built directly from the application, with no root view to present it. The
        // screen and version it carries must therefore come from the runtime's current state.
        state().runtime().recovery()->setReporting(true);
        std::unique_ptr<QWidget> sheet(makeReportSheet(&state(), nullptr));
        auto *report = qobject_cast<ReportSheet *>(sheet.get());
        QVERIFY(report);
        QCOMPARE(report->report().screen, std::optional(state().currentScreenName()));
        QCOMPARE(report->report().cliVersion, state().runtime().daemonVersion());
    }


    // ---- the application state ---------------------------------------------------------------

    // The sidebar's search button flips the palette once the phase is ready, never before.
    void toggleSearchOnlyWhenReady()
    {
        // The phase is still short of ready on the first call, so the search must stay closed.
        // After setPhase the same call opens it, and the next closes it again.
        AppSidebarContext sidebar(&state());
        sidebar.toggleSearch();
        QVERIFY(!state().presentation().isSearching());
        state().runtime().setPhase(Runtime::Phase::ready());
        sidebar.toggleSearch();
        QVERIFY(state().presentation().isSearching());
        sidebar.toggleSearch();
        QVERIFY(!state().presentation().isSearching());
    }


    // Secrets placed where a report could pick them up: session and folder names, a pairing
    // token, a provider key beside the pairing record, the home path in the system's part.
    void noReportTextHoldsASecret()
    {
        const QString home = QDir::homePath();
        // The planted names, token and settings share the prefix "secret-", which the loop at the
        // end searches for. The home path and the host address lack it and are looked for
        // separately.
        PairedDaemon here;
        here.id = QStringLiteral("here");
        here.name = QStringLiteral("secret-computer-name");
        here.host = QStringLiteral("127.0.0.1");
        here.port = 1;
        here.token = QStringLiteral("secret-pairing-token");
        here.key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
        auto *link = makeLink(here);
        state().links().setLocalLink(link);
        state().runtime().setPhase(Runtime::Phase::ready());
        state().runtime().setDaemonVersion(QStringLiteral("0.1.12"));
        QJsonObject session {{QStringLiteral("id"), QStringLiteral("s1")},
                             {QStringLiteral("name"), QStringLiteral("secret-session-name")},
                             {QStringLiteral("agent"), QStringLiteral("claude")},
                             {QStringLiteral("cwd"), home + QStringLiteral("/secret-folder")},
                             {QStringLiteral("status"), QStringLiteral("working")},
                             {QStringLiteral("statusSince"), QStringLiteral("2026-01-01T10:00:00.000Z")},
                             {QStringLiteral("lastLine"), QStringLiteral("secret-last-line")},
                             {QStringLiteral("createdAt"), QStringLiteral("2026-01-01T09:00:00.000Z")}};
        const QJsonObject frame {{QStringLiteral("type"), QStringLiteral("sessions")}, {QStringLiteral("sessions"), QJsonArray {session}}};
        // The session goes through JSON and the frame decoder, as a message from the daemon would,
        // so no live connection is needed to fill the link.
        link->dispatch(DaemonFrame::decode(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
        // Guards the test itself: if the frame were rejected, no session name or folder would be
        // there to leak and the checks below would pass for nothing.
        QCOMPARE(link->sessions().size(), size_t(1));
        state().selection().setSelection(QStringLiteral("s1"));
        {
            // The inner scope closes the file, which flushes the key to disk before the report is
            // made.
            QFile key(m_dir->filePath(QStringLiteral("openai-key")));
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write("secret-provider-key");
        }
        SettingsStore::standard()->setValue(QStringLiteral("quorvel.talk.config"), QStringLiteral("secret-talk-setting"));

        // The incident froze on this screen, its name recorded as the hang watch does.
        RunLog::Run incident = sampleRun(true);
        // Read after the session was selected, so a screen name that included the session's name
        // would carry the secret into the report.
        incident.screen = state().currentScreenName();
        state().runtime().recovery()->setIncident(incident);
        state().runtime().recovery()->setReporting(true);
        ProblemReport made = state().problemReport();
        QVERIFY(made.run);

        // The system's part, found on a fixture that names the home folder.
        QTemporaryDir crashes;
        {
            QFile f(crashes.filePath(QStringLiteral("Quorvel_1.ips")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The home folder appears twice, once as the start of a longer path and once alone at
            // the end of a line. Replacing only one of these forms would still fail the test.
            f.write(("Process: Quorvel [42]\nPath: " + home + "/.local/bin/quorvel-desktop\nData: " + home + "\n").toUtf8());
        }
        made.systemReport = SystemReport::find(incident.startedAt.addSecs(-10), QStringLiteral("Quorvel"), {crashes.path()});
        QVERIFY(made.systemReport);

        const QDateTime now = QDateTime::currentDateTime();
        QStringList texts {made.text(now, QTimeZone::systemTimeZone())};
        ReportSheet sheet(made, state().runtime().recovery(), liveHooks());
        // The sheet loads part of its content after construction, so its button and texts are used
        // only once loading is over.
        QTRY_VERIFY(!sheet.isLoading());
        sheet.showButton()->click();
        texts << sheet.textBox()->toPlainText() << sheet.explanationText();
        for (const auto &[label, v] : sheet.summary())
            texts << label << v;
        // Also gathers the text of each label in the sheet, so a secret shown outside the summary,
        // the explanation and the text box is caught too.
        for (QLabel *label : sheet.findChildren<QLabel *>())
            texts << label->text();
        // A positive check first: empty texts would satisfy all the "does not contain" checks
        // below. The 12 seconds come from the sample run.
        QVERIFY(texts.join(u'\n').contains(QStringLiteral("Froze for 12 s")));
        for (const QString &text : texts) {
            QVERIFY2(!text.contains(QStringLiteral("secret-")), qPrintable(text));
            QVERIFY2(!text.contains(home), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("127.0.0.1")), qPrintable(text));
        }
    }
};

int main(int argc, char **argv)
{
    // Set before the application object is built, so anything that derives a path or a settings
    // location from the name sees it from the start.
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication app(argc, argv);
    TestSystemViewsApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_views_app.moc"
