// The diagnostics' views on a recovery of their own: the recovery screen, the last-run bar and
// a run log in the test's folder, the report and reset sheets with hooks in place of the
// desktop, with screenshots of each in both appearances.

#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/RunLog.h"
#include "Features/System/Views/LastRunBar.h"
#include "Features/System/Views/RecoveryView.h"
#include "Features/System/Views/ReportSheet.h"
#include "Features/System/Views/ResetSheet.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Icons.h"
#include "UI/Typography.h"

#include "tests/support/TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "tests/system/SystemSamples.h"

#include <QFileInfo>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Builds a report whose version and system fields are fixed, so the texts don't depend on the
// computer running the test. Only the run and the screen vary. Without a run it counts as a report
// by hand. Without a screen the sheet's summary has one line fewer: three for an incident, where
// the default screen text gives four.
ProblemReport report(std::optional<RunLog::Run> r, std::optional<QString> screen = QStringLiteral("1 pane, activity view"))
{
    ProblemReport p;
    p.run = std::move(r);
    p.version = QStringLiteral("1.2.0");
    p.build = QStringLiteral("7");
    p.cliVersion = QStringLiteral("0.1.12");
    p.system = QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0");
    p.model = QStringLiteral("Computer");
    p.screen = std::move(screen);
    return p;
}

// Finds a summary line by its label. A missing label gives a marker text instead of an empty one,
// so a comparison fails with a message that shows what went wrong.
QString value(const ReportSheet &sheet, const QString &label)
{
    for (const auto &[l, v] : sheet.summary())
        if (l == label)
            return v;
    return QStringLiteral("<none>");
}

// Saves `w` in both schemes; in each, `reads` must be drawn in its label's ink.
void screenshot(QWidget *w, const QString &name, const QString &reads)
{
    // The chosen scheme is shared by the whole process, so the loop goes through both and light is
    // put back at the end for the tests that follow.
    for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
        ui::EffectiveAppearance::instance().setChosenScheme(scheme);
        // Lets the widgets take in the new scheme before they are measured and drawn; otherwise
        // the picture could still show the old colours.
        QCoreApplication::processEvents();
        w->adjustSize();
        test::saveArtifact(w, name + (scheme == ui::ColorScheme::light ? QStringLiteral("-light") : QStringLiteral("-dark")));
        // A failed check leaves only this helper and not the test that called it, which is why the
        // callers take their screenshot as the last step.
        QVERIFY2(test::textInk(test::picture(w), w, reads) >= 40, qPrintable(name + QStringLiteral(": ") + reads));
    }
    ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
}

} // namespace

// Each test builds the model it needs, puts one view over it and then presses that view's own
// buttons. The sheets reach the clock, the file chooser, the mail app and the search for the
// system's report through hooks, so a test can replace one of them and leave the rest quiet.
// Results are read in two places: on the view, and on the Recovery, whose incident and outcome
// decide what the sidebar's bar says next.
class TestSystemViews : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // Done once, ahead of every view, because the screenshots depend on the fonts and the palette.
    void initTestCase()
    {
        ui::loadFonts();
        ui::EffectiveAppearance::instance().installApplicationPalette();
    }
    // Qt Test calls this before every data row too, so a file saved by one row is not there for
    // the next.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }


    // ---- recovery screen ---------------------------------------------------------------------

    void recoveryTexts_data()
    {
        // The reason travels as an int, which a data column takes without registering the enum;
        // the test casts it back.
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("incident");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("explanationStart");
        QTest::addColumn<QString>("reportLabel");
        QTest::newRow("failed to open, with incident") << int(Recovery::Reason::failedToOpen) << true
                                                       << "Quorvel didn't finish opening" << "It froze or closed twice in a row"
                                                       << "Send Report\u2026";
        QTest::newRow("asked, no incident") << int(Recovery::Reason::asked) << false << "Open Quorvel another way"
                                            << "You held Alt while Quorvel opened." << "Report a Problem\u2026";
    }


    void recoveryTexts()
    {
        QFETCH(int, reason);
        QFETCH(bool, incident);
        QFETCH(QString, title);
        QFETCH(QString, explanationStart);
        QFETCH(QString, reportLabel);
        Recovery recovery(nullptr, false);
        // The incident is set before the view is built, because the labels are read straight after
        // construction, with no turn of the event loop in between.
        recovery.setIncident(incident ? std::optional(sampleRun(true)) : std::nullopt);
        recovery.setScreen(Recovery::Reason(reason));
        auto view = std::make_unique<RecoveryView>(&recovery, Recovery::Reason(reason));
        RecoveryView *screen = view.get();
        QCOMPARE(screen->titleLabel()->text(), title);
        QVERIFY(screen->explanationLabel()->text().startsWith(explanationStart));
        // The wording must fit this platform, so the name of another one may not appear in the
        // explanation.
        QVERIFY(!screen->explanationLabel()->text().contains(QStringLiteral("Mac")));
        QCOMPARE(screen->reportButton()->text(), reportLabel);
        view->resize(900, 720);
        screenshot(view.get(), reason == int(Recovery::Reason::failedToOpen) ? QStringLiteral("recovery-failed-to-open")
                                                                             : QStringLiteral("recovery-asked"),
                   title);
    }


    // ---- last-run bar ------------------------------------------------------------------------

    void lastRunBar_data()
    {
        QTest::addColumn<int>("incident"); // -1 none, 0 quit, 1 froze
        QTest::addColumn<int>("reported"); // -1 none, else the outcome
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("buttons");
        QTest::newRow("froze") << 1 << -1 << "Quorvel froze last time" << "Your sessions kept running" << true;
        QTest::newRow("quit") << 0 << -1 << "Quorvel quit unexpectedly" << "Your sessions kept running" << true;
        QTest::newRow("incident hides the outcome") << 0 << int(Recovery::Outcome::sent) << "Quorvel quit unexpectedly"
                                                    << "Your sessions kept running" << true;
        QTest::newRow("sent") << -1 << int(Recovery::Outcome::sent) << "Report sent" << "Thank you" << false;
        QTest::newRow("saved") << -1 << int(Recovery::Outcome::saved) << "Report saved" << "Thank you" << false;
        QTest::newRow("nothing") << -1 << -1 << "" << "" << false;
    }


    void lastRunBar()
    {
        QFETCH(int, incident);
        QFETCH(int, reported);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, buttons);
        Recovery recovery(nullptr, false);
        // An outcome needs an incident that was reported, so one is put in first and then finished
        // with the row's outcome.
        if (reported >= 0) {
            recovery.setIncident(sampleRun(false));
            recovery.finishReport(Recovery::Outcome(reported));
        }
        // The row's own incident goes in last, so it is what the bar finds: -1 clears it, 0 gives
        // a run that quit, 1 a run that froze. In the row "incident hides the outcome" the bar has
        // both a quit run and a sent report before it, and must speak of the run.
        recovery.setIncident(incident < 0 ? std::nullopt : std::optional(sampleRun(incident == 1)));
        QWidget sidebar;
        // The sidebar is the parent and deletes the bar. The bar can count as visible only once
        // the sidebar is shown, so the checks come after show().
        auto *bar = new LastRunBar(&recovery, &sidebar);
        bar->resize(300, bar->sizeHint().height());
        sidebar.show();
        QCOMPARE(bar->isVisible(), !title.isEmpty());
        // With neither incident nor outcome the bar is hidden and asks for no height, so it leaves
        // no gap in the sidebar.
        if (title.isEmpty()) {
            QCOMPARE(bar->sizeHint().height(), 0);
            QCOMPARE(bar->shown(), std::nullopt);
            return;
        }
        QCOMPARE(bar->titleLabel()->text(), title);
        QCOMPARE(bar->detailLabel()->text(), detail);
        // The buttons belong to an incident. An outcome has nothing left to report or dismiss, so
        // its rows expect no buttons and a green check in place of the red warning.
        QCOMPARE(bar->reportButton()->isVisible(), buttons);
        QCOMPARE(bar->dismissButton()->isVisible(), buttons);
        QCOMPARE(bar->symbol()->icon(), buttons ? ui::Iconoir::warningCircle : ui::Iconoir::checkCircle);
        QCOMPARE(bar->symbol()->color(), std::optional<QColor>(buttons ? ui::Palette::red.color() : ui::Palette::green.color()));
        if (incident == 1 && reported < 0)
            screenshot(bar, QStringLiteral("last-run-bar"), title);
    }


    void lastRunBarDismissForgetsThePendingRun()
    {
        // A previous run that never ended: the next start has it as the incident.
        QTemporaryDir folder;
        {
            // This Recovery is destroyed at the end of the block with its run still open in the
            // folder, which is just what the next one has to find.
            std::unique_ptr<Recovery> first(Recovery::make(folder.path(), {}));
            QVERIFY(first);
        }
        // Opens the same folder after the first Recovery is gone, and takes the unfinished run as
        // its incident.
        std::unique_ptr<Recovery> recovery(Recovery::make(folder.path(), {}));
        QVERIFY(recovery->incident());
        QWidget sidebar;
        auto *bar = new LastRunBar(recovery.get(), &sidebar);
        sidebar.show();
        QVERIFY(bar->isVisible());
        // The button only raises the flag; no sheet opens in this test, so clearing the flag below
        // plays the part of cancelling it.
        bar->reportButton()->click();
        QVERIFY(recovery->isReporting());
        recovery->setReporting(false); // the sheet cancelled: the row stays
        QVERIFY(bar->shown());
        bar->dismissButton()->click();
        QCOMPARE(recovery->incident(), std::nullopt);
        // What the bar has to say is gone at once, while the widget stays visible until its
        // animation ends. That is why this check is immediate and the next one waits.
        QVERIFY(!bar->shown());
        // It springs away and then takes no space.
        QTRY_VERIFY(!bar->isVisible());
        QCOMPARE(bar->sizeHint().height(), 0);
        // The pending run must also leave the folder, or the next start would offer it again. The
        // store is read repeatedly because this need not have happened by the time the click
        // returns.
        QTRY_VERIFY_WITH_TIMEOUT(!recovery->store()->read().pending, 30000);
    }


    // ---- report sheet ------------------------------------------------------------------------

    void reportByHand()
    {
        Recovery recovery(nullptr, false);
        bool dismissed = false;
        auto hooks = quietHost();
        // Answering true means that a draft was made, which is what lets the sheet close after
        // Send.
        hooks->mail = [](const ProblemReport &, const QDateTime &, const QString &) { return true; };
        ReportSheet sheet(report(std::nullopt), &recovery, hooks);
        QObject::connect(&sheet, &ReportSheet::dismissed, [&] { dismissed = true; });
        // The search begins with the sheet and its result arrives through the event loop. Checked
        // before that loop turns, the summary still has its waiting text and Send is off.
        QCOMPARE(value(sheet, QStringLiteral("Where it was stuck")), QStringLiteral("Looking for the system's report\u2026"));
        QVERIFY(!sheet.sendButton()->isEnabled());
        QTRY_VERIFY(!sheet.isLoading());
        // Without a run the time comes from the hooks' clock, 10:30; a report of an incident shows
        // the run's own time instead.
        QCOMPARE(value(sheet, QStringLiteral("What happened")), QStringLiteral("Reported by hand \u00b7 2026-05-04 10:30"));
        QCOMPARE(value(sheet, QStringLiteral("Where it was stuck")), QStringLiteral("Nothing: the app is running"));
        QVERIFY(sheet.sendButton()->isEnabled());
        // A cancelled save panel changes nothing.
        sheet.saveButton()->click();
        QVERIFY(!dismissed);
        QCOMPARE(sheet.problem(), std::nullopt);
        sheet.sendButton()->click();
        // Sending finishes later than the click, so the test waits for the sheet to go.
        QTRY_VERIFY(dismissed);
        QCOMPARE(recovery.reported(), std::nullopt); // a report by hand leaves the recovery alone
    }


    // The real mail hook with a slow xdg-email first on PATH: the click returns while it is
    // still running, the note field takes keys meanwhile, and the draft still goes.
    void sendingWaitsForTheMailAppOffTheMainThread()
    {
        QTemporaryDir bin;
        const QString record = bin.filePath(QStringLiteral("args"));
        {
            // The block closes the script before it is used: its text is then written out, and
            // Linux refuses to execute a file that is still open for writing.
            QFile script(bin.filePath(QStringLiteral("xdg-email")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script sleeps for three seconds and only then writes its arguments, one to a
            // line. The record's existence therefore tells that the program has got past its wait.
            script.write(QStringLiteral("#!/bin/sh\n/bin/sleep 3\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n")
                             .arg(record).toUtf8());
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        // The test's folder comes first, so its xdg-email is found ahead of an installed one, and
        // the system folders stay for the other tools.
        qputenv("PATH", bin.path().toUtf8() + ":/usr/bin:/bin");
        Recovery recovery(nullptr, false);
        bool dismissed = false;
        // The real mail application's hand-over, on this computer's clock.
        auto hooks = quietHost();
        hooks->mail = [](const ProblemReport &r, const QDateTime &now, const QString &to) {
            return ReportSheetHost::standard()->mailReport(r, now, to);
        };
        hooks->clock = [] { return QDateTime::currentDateTime(); };
        hooks->timeZone = QTimeZone::systemTimeZone();
        hooks->address = QStringLiteral("reports@example.org");
        ReportSheet sheet(report(std::nullopt), &recovery, hooks);
        QObject::connect(&sheet, &ReportSheet::dismissed, [&] { dismissed = true; });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_VERIFY(sheet.sendButton()->isEnabled());

        QTest::mouseClick(sheet.sendButton(), Qt::LeftButton);
        QVERIFY(!QFile::exists(record)); // xdg-email is still at work
        // The sheet knows that a draft is under way, and the disabled button keeps a second click
        // from starting another.
        QVERIFY(sheet.isSending());
        QVERIFY(!sheet.sendButton()->isEnabled()); // one draft at a time
        sheet.noteField()->setFocus();
        // Keys reach the field only if the event loop is free, so this would fail if the sheet
        // waited for the program on the main thread.
        QTest::keyClicks(sheet.noteField(), QStringLiteral("typed meanwhile"));
        QCOMPARE(sheet.noteField()->toPlainText(), QStringLiteral("typed meanwhile"));
        QVERIFY(!dismissed);
        // The limit leaves ample room for the script's three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(dismissed, 20000);
        // Put back only after the sheet has closed, when the script has been looked up and run.
        qputenv("PATH", path);
        QFile args(record);
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The address must be the last argument and stand on a line of its own; the newline before
        // it shows that at least one other argument came first.
        QVERIFY(QString::fromUtf8(args.readAll()).endsWith(QStringLiteral("\nreports@example.org\n")));
    }


    void reportOfAnIncident_data()
    {
        QTest::addColumn<QString>("found"); // empty: nothing found
        QTest::addColumn<QString>("stuck");
        QTest::newRow("nothing found") << QString() << "Not known: the system left no report of it that this account can read";
        QTest::newRow("found") << QStringLiteral("Process: Quorvel [4]\n  main loop")
                               << "From the system's report: the steps the app was in the middle of";
    }


    void reportOfAnIncident()
    {
        QFETCH(QString, found);
        QFETCH(QString, stuck);
        Recovery recovery(nullptr, false);
        // A run that quit and never froze, so the sheet has to take its times from the start of
        // the run.
        recovery.setIncident(sampleRun(false));
        // The search waits for the test, so the state while it runs can be seen.
        QSemaphore release;
        QDateTime askedSince;
        auto hooks = quietHost();
        // Runs away from the main thread and stays in acquire() until the test releases it. On the
        // main thread it would wait forever, since the release comes from there.
        hooks->findReport = [&](const QDateTime &since) {
            askedSince = since;
            release.acquire();
            return found.isEmpty() ? std::nullopt : std::optional(found);
        };
        QString saved = m_dir->filePath(QStringLiteral("report.txt"));
        QString suggested;
        hooks->chooseFile = [&](QWidget *, const QString &name) {
            suggested = name;
            return std::optional(saved);
        };
        bool dismissed = false;
        ReportSheet sheet(report(sampleRun(false), std::nullopt), &recovery, hooks);
        QObject::connect(&sheet, &ReportSheet::dismissed, [&] { dismissed = true; });
        // Waits until the search has really been entered, so the checks that follow see the sheet
        // in the middle of it.
        QTRY_VERIFY(sheet.isLoading() && !askedSince.isNull());
        // The search looks no further back than the start of the run, so a system report from an
        // earlier run can't be taken for this one.
        QCOMPARE(askedSince, sampleRun(false).startedAt);
        QVERIFY(!sheet.sendButton()->isEnabled());
        // Return does nothing while the search runs.
        sheet.send();
        QVERIFY(!dismissed);
        // No screen text: three lines.
        QCOMPARE(sheet.summary().size(), 3);
        // The time and file name follow the start of a run that never froze.
        QCOMPARE(value(sheet, QStringLiteral("What happened")), QStringLiteral("Quit unexpectedly \u00b7 2026-05-04 09:00"));
        // One permit is enough for the one search. When it returns, the waiting text gives way to
        // the row's result and Send is turned on.
        release.release();
        QTRY_VERIFY(!sheet.isLoading());
        QCOMPARE(value(sheet, QStringLiteral("Where it was stuck")), stuck);
        QVERIFY(sheet.sendButton()->isEnabled());
        // The shown text follows the note with every keystroke, and carries the system's part.
        sheet.showButton()->click();
        QCOMPARE(sheet.showButton()->text(), QStringLiteral("Hide Report"));
        QTest::keyClicks(sheet.noteField(), QStringLiteral("typed"));
        QVERIFY(sheet.textBox()->toPlainText().contains(QStringLiteral("typed")));
        // In the row without a find there is no system text to look for, so the check is left out.
        if (!found.isEmpty())
            QVERIFY(sheet.textBox()->toPlainText().contains(found));
        sheet.saveButton()->click();
        // The name is made from the run's start, 09:00, written without the colon.
        QCOMPARE(suggested, QStringLiteral("Quorvel report 2026-05-04 0900.txt"));
        QVERIFY(dismissed);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must hold exactly what the sheet's report gives for the hooks' time in UTC, so
        // the hooks' clock and zone decide the text and not the computer's.
        QCOMPARE(QString::fromUtf8(file.readAll()), sheet.report().text(quietHost()->now(), QTimeZone::utc()));
        // The report tells of this account's sessions: for its owner only, whatever the umask.
        QCOMPARE(QFileInfo(saved).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Saving settles the incident, and the outcome is left behind for the bar to tell.
        QCOMPARE(recovery.incident(), std::nullopt);
        QCOMPARE(recovery.reported(), std::optional(Recovery::Outcome::saved));
    }


    void reportFailuresKeepTheSheetOpen()
    {
        Recovery recovery(nullptr, false);
        recovery.setIncident(sampleRun(true));
        auto hooks = quietHost();
        // Nobody can create a folder or a file under /proc, root included, so the save fails
        // whichever account runs the test.
        hooks->chooseFile = [](QWidget *, const QString &) { return std::optional(QStringLiteral("/proc/no-such-folder/report.txt")); };
        bool dismissed = false;
        ReportSheet sheet(report(sampleRun(true)), &recovery, hooks);
        QObject::connect(&sheet, &ReportSheet::dismissed, [&] { dismissed = true; });
        // Saved while the search runs: the file would hold the report without the system's part.
        sheet.saveButton()->click();
        QCOMPARE(sheet.problem(), std::optional(QStringLiteral("The report could not be saved there.")));
        // Send is off during the search, and click() on a disabled button does nothing, so the
        // test has to wait before pressing it.
        QTRY_VERIFY(!sheet.isLoading());
        sheet.sendButton()->click();
        // The mail hook makes no draft here. Its message replaces the one about saving, so the
        // sheet shows the latest problem only, and the label must say the same.
        QTRY_COMPARE(sheet.problem(), std::optional(QStringLiteral("No mail app could make a draft. Save the report and send the file instead.")));
        QCOMPARE(sheet.problemLabel()->text(), *sheet.problem());
        QVERIFY(!dismissed);
        // A failed report keeps the incident, so it can still be sent or saved afterwards.
        QVERIFY(recovery.incident());
        // The fourth line is the screen text, which this report has by default.
        QCOMPARE(sheet.summary().size(), 4);
        sheet.resize(600, sheet.sizeHint().height());
        sheet.showButton()->click();
        screenshot(&sheet, QStringLiteral("report-sheet"), *sheet.problem());
    }


    void reportWithoutAnAddressOffersNoSending()
    {
        auto hooks = quietHost();
        hooks->address.clear();
        ReportSheet sheet(report(std::nullopt), nullptr, hooks);
        // The sheet is never shown in this test, so isVisible() would be false for every button;
        // isHidden() tells whether this one was hidden on purpose.
        QVERIFY(sheet.sendButton()->isHidden());
        QVERIFY(!sheet.explanationText().contains(QStringLiteral("Send Report")));
        // The counterpart with an address shows that the sentence about sending does appear when
        // there is somewhere to send to, so the check above has something to miss.
        ReportSheet addressed(report(std::nullopt), nullptr, quietHost());
        QVERIFY(addressed.explanationText().contains(QStringLiteral(" Send Report opens an email to reports@example.invalid in your mail app")));
    }


    // ---- reset sheet -------------------------------------------------------------------------

    void resetSheet()
    {
        int dismissed = 0, reset = 0;
        // The first callback dismisses and the second resets; counting the calls shows which
        // button reaches which.
        ResetSheet sheet([&] { ++dismissed; }, [&] { ++reset; });
        QCOMPARE(ResetSheet::defaultItems().size(), 5);
        QCOMPARE(ResetSheet::stayItems().last(), QStringLiteral("Canvas boards in your folders"));
        // In a dialog, Return presses a default button. This one must be neither kind, so that a
        // reset takes a deliberate click.
        QVERIFY(!sheet.resetButton()->autoDefault() && !sheet.resetButton()->isDefault());
        sheet.cancelButton()->click();
        QCOMPARE(std::pair(dismissed, reset), std::pair(1, 0));
        sheet.resetButton()->click();
        // Reset calls only its own callback: the dismissed count stays at 1 from Cancel, so
        // closing the sheet is left to whoever supplied the callbacks.
        QCOMPARE(std::pair(dismissed, reset), std::pair(1, 1));
        screenshot(&sheet, QStringLiteral("reset-sheet"), QStringLiteral("Canvas boards in your folders"));
    }
};

// Written out in place of Qt Test's own main macro so that the application's name is set before
// the QApplication is built.
int main(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication app(argc, argv);
    TestSystemViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_views.moc"
