// Screen names, the diagnostics' words for what the window shows.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "Features/System/Model/Recovery.h"
#include "Features/System/Model/ScreenName.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

// Checks the line that tells what the window shows, first on ScreenName values built by hand and
// then on a live Application. The data rows give description() a base, a toolbox title, a
// full-screen flag and an overlay, and compare the whole sentence. A second test sends the
// overlays through their raw values and back. The last one walks a single Application through a
// chain of states in which every step keeps what the steps before it set, so its statements depend
// on their order.
class TestSystemScreen : public QObject {
    Q_OBJECT

private slots:
    void description_data()
    {
        using Base = ScreenName::Base;
        using Over = ScreenName::Over;
        QTest::addColumn<ScreenName>("name");
        QTest::addColumn<QString>("text");
        // The count chooses "pane" or "panes", and the second argument chooses the view: false
        // reads as "activity view", true as "terminal view".
        QTest::newRow("panes with the plan full screen")
            << ScreenName {Base::panes(2, false), QStringLiteral("Plan"), true, std::nullopt}
            << "2 panes, activity view \u00b7 Plan in the toolbox, full screen";
        QTest::newRow("one terminal pane, browser in front")
            << ScreenName {Base::panes(1, true), QStringLiteral("Browser"), false, std::nullopt}
            << "1 pane, terminal view \u00b7 Browser in the toolbox";
        QTest::newRow("launcher with search") << ScreenName {Base {}, std::nullopt, false, Over::search}
                                              << "New session launcher \u00b7 over it, Search";
        // A toolbox title and an overlay are both set here, yet the expected text has neither:
        // this base drops the other parts of the name.
        QTest::newRow("recovery stands alone") << ScreenName {Base {Base::Kind::recovery}, QStringLiteral("Plan"), false, Over::report}
                                               << "Recovery screen";
        QTest::newRow("first run stands alone") << ScreenName {Base {Base::Kind::firstRun}, std::nullopt, false, Over::search}
                                                << "First run";
        QTest::newRow("setup stands alone") << ScreenName {Base {Base::Kind::setup}, QStringLiteral("Canvas"), true, std::nullopt}
                                            << "Setup";
        QTest::newRow("gallery") << ScreenName {Base {Base::Kind::gallery}, std::nullopt, false, Over::pairPhone}
                                 << "Component gallery \u00b7 over it, Pair a Phone or Computer";
        QTest::newRow("conversation") << ScreenName {Base {Base::Kind::conversation}, std::nullopt, false, Over::commandCenterSettings}
                                      << "A past conversation \u00b7 over it, Command Center settings";
        QTest::newRow("command center") << ScreenName {Base {Base::Kind::commandCenter}, std::nullopt, false, Over::newSession}
                                        << "Command Center page \u00b7 over it, New Session";
    }

    void description()
    {
        QFETCH(ScreenName, name);
        QFETCH(QString, text);
        QCOMPARE(name.description(), text);
    }

    void overRawValues()
    {
        // The values are listed by hand, so an overlay added to the enum is covered only once it
        // is added here too.
        for (auto over : {ScreenName::Over::search, ScreenName::Over::newSession, ScreenName::Over::pairPhone,
                          ScreenName::Over::commandCenterSettings, ScreenName::Over::report})
            QCOMPARE(ScreenName::overOf(ScreenName::rawValue(over)), std::optional(over));
        // The plain word gives nothing although the loop has just brought the search overlay back
        // from its raw value, so that raw value is some other text.
        QCOMPARE(ScreenName::overOf(QStringLiteral("search")), std::nullopt);
    }

    void theApplicationStateNamesItself()
    {
        // Declared before the Application, so the folder is removed only after the Application
        // that uses it has been destroyed.
        QTemporaryDir dir;
        Application::Environment environment = Application::Environment::standard();
        environment.folder = dir.path();
        environment.underTest = true;
        Application state(environment);
        QCOMPARE(state.currentScreenName(), QStringLiteral("Setup")); // not ready yet, whatever is over it
        state.runtime().setPhase(Runtime::Phase::ready());
        QCOMPARE(state.currentScreenName(), QStringLiteral("New session launcher"));
        state.presentation().setSearching(true);
        QCOMPARE(state.currentScreenName(), QStringLiteral("New session launcher \u00b7 over it, Search"));
        state.runtime().recovery()->setReporting(true); // the report names itself over the search
        QCOMPARE(state.currentScreenName(), QStringLiteral("New session launcher \u00b7 over it, Report"));
        // Searching and reporting are both still on at this point; the recovery screen hides them
        // from the name, as in the data row for it.
        state.runtime().recovery()->setScreen(Recovery::Reason::asked);
        QCOMPARE(state.currentScreenName(), QStringLiteral("Recovery screen"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestSystemScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_system_screen.moc"
