// The walk-through on the real window against the stand-in service, from the welcome to
// "Start a Session": consent and connection from the set-up step, the agents, the projects
// with the folder chooser, the voice and ready pages; the onboarded flag is stored and exactly
// the ticked folders are pinned. A replay stores nothing. Every page is saved in both
// appearances.

#include "OnboardingPeers.h"

#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Runtime.h"
#include "App/ApplicationParts.h"
#include "App/MainWindow.h"
#include "App/OnboardingViews.h"
#include "App/RootView.h"
#include "App/SetUpProgress.h"
#include "App/Links.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "Features/Onboarding/Model/ProjectChoices.h"
#include "Features/Onboarding/Views/OnboardingKit.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Controls/CheckMark.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Typography.h"
#include "tests/support/TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "Features/Feed/Views/StatusGlyph.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The later checks lean on this data. Five conversations yield four offered projects, because
// /tmp/scratch is left out, and their ages set the order alpha, beta, gamma, delta. The slash
// ending /srv/gamma/ shows up in the chosen paths but not in the pinned ones. Codex is not
// installed, so the ready page names Claude Code alone, and the daemon's name gives "Kept on
// Desk".
const QByteArray kScript = R"({"daemon":{"id":"standin-walk","name":"Desk","voice":1},
 "launcher":{"conversations":[
   {"id":"c1","cwd":"/srv/alpha","title":"A","updatedAt":"now-1m","agent":"claude"},
   {"id":"c2","cwd":"/srv/beta","title":"B","updatedAt":"now-2m","agent":"claude"},
   {"id":"c3","cwd":"/srv/gamma/","title":"C","updatedAt":"now-3m","agent":"claude"},
   {"id":"c4","cwd":"/tmp/scratch","title":"T","updatedAt":"now-4m","agent":"claude"},
   {"id":"c5","cwd":"/srv/delta","title":"D","updatedAt":"now-5m","agent":"claude"}],
  "agents":[{"kind":"claude","name":"Claude Code","installed":true,"signedIn":true,"install":"i","signIn":"s"},
            {"kind":"codex","name":"Codex","installed":false,"install":"npm i -g codex","signIn":"codex login"}]}})";

// Looks the button up by object name among all descendants and skips hidden ones, so a page that
// is built but not showing does not count. Null means no visible button has that name, which the
// tests also use to check that a button is absent.
QAbstractButton *button(QWidget *root, const QString &name)
{
    for (auto *b : root->findChildren<QAbstractButton *>(name))
        if (b->isVisible())
            return b;
    return nullptr;
}

// The newest visible walk-through: an old one may still be fading out beneath it.
OnboardingView *walkThrough(QWidget *window, OnboardingModel *model)
{
    OnboardingView *found = nullptr;
    // There is no early return: the last match in child order wins. Matching on the model as well
    // keeps a first run and a later replay apart while both views exist.
    for (auto *v : window->findChildren<OnboardingView *>())
        if (v->isVisible() && v->model() == model)
            found = v;
    return found;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. They share m_dir, so each
// application gets a subfolder of its own in it ("phases", "app", "sample-app"); a new test needs
// another name to start from a fresh state.
class WalkThroughTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Saves `window` in both schemes, each once `reads` (where given) is drawn and readable.
    void snap(QWidget *window, const QString &name, const QString &reads = {})
    {
        // The scheme is set on the process-wide appearance, so every open window changes with it,
        // not just the one being saved.
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // Lets the event loop run so the new scheme is painted. When no text is given to wait
            // for, this pause is all that comes between the change and the picture.
            QTest::qWait(50);
            // A step's words come in after its layout: the picture waits for them.
            const QString look = scheme == ui::ColorScheme::light ? QStringLiteral(" light: ") : QStringLiteral(" dark: ");
            // The macro evaluates its condition anew on each try, so a fresh picture is taken
            // until the text shows at least 40 in textInk's measure. A failure marks the test
            // failed but returns from snap alone; the calling test goes on.
            if (!reads.isEmpty())
                QTRY_VERIFY2(textInk(picture(window), window, reads) >= 40,
                             qPrintable(name + look + reads + QStringLiteral(": ") + textInkSeen(picture(window), window, reads)));
            saveArtifact(window, QStringLiteral("onboarding-%1-%2").arg(name, scheme == ui::ColorScheme::light ? "light" : "dark"));
        }
        // Back to light, so the steps after a picture start from the same scheme as those before
        // it.
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }

private Q_SLOTS:
    // Runs once before the first test, so the fonts are in place before any window lays out or
    // measures text.
    void initTestCase() { ui::loadFonts(); }

    // The set-up step and the set-up screen follow every phase and installer state as they
    // change, each saved in both appearances.
    void setUpPhases()
    {
        using IState = HelperInstaller::State;
        using Phase = Runtime::Phase;
        Application app(freshEnvironment(m_dir.filePath(QStringLiteral("phases")), freePort(), freePort()));
        // The model belongs to the application. The view and the screen are declared after the
        // application, so they are destroyed first and do not outlive the model they show.
        auto *model = new OnboardingModel(OnboardingStep::setUp, false, false, app.runtime().daemon(), &app);
        OnboardingView view(&app, model);
        view.resize(1100, 780);
        view.show();
        SetupView screen(&app);
        screen.resize(900, 640);
        screen.show();
        // One row of the table. `shown` must hold at least one text: its first entry is also what
        // the picture waits for, and front() on an empty list is undefined.
        struct Case {
            QString name;
            Phase phase;
            IState installer;
            QStringList shown;
        };
        // The installer's state matters in the rows where the service is not running, so that
        // phase appears with idle, running, failed, noHomebrew and finished. Texts are given as
        // the page shows them: the state "Downloading" is expected with an ellipsis added.
        const Case cases[] = {
            {"needs-update", Phase::needsUpdate("0.1.9"), IState::idle(),
             {"The Quorvel CLI needs an update", "This computer has 0.1.9; this app needs 0.1.10 or later.", "brew upgrade quorvel && quorvel service install"}},
            {"failed", Phase::failed("The service turned the pairing down."), IState::idle(),
             {"Couldn't connect this app to it", "The service turned the pairing down."}},
            {"starting", Phase::starting(), IState::idle(), {"Looking for the Quorvel CLI"}},
            {"consent", Phase::needsConsent(), IState::idle(), {"Quorvel CLI installed", "Connect this app to it"}},
            {"not-running", Phase::notRunning(), IState::idle(), {"Install the Quorvel CLI"}},
            {"installing", Phase::notRunning(), IState::running("Downloading"), {"Installing the Quorvel CLI", QStringLiteral("Downloading\u2026")}},
            {"install-failed", Phase::notRunning(), IState::failed("the tap is gone"),
             {"Couldn't install the Quorvel CLI", "the tap is gone", "brew install tarnwickley/tap/quorvel && quorvel setup"}},
            {"no-homebrew", Phase::notRunning(), IState::noHomebrew(),
             {"Homebrew isn't on this computer", "brew install tarnwickley/tap/quorvel && quorvel setup"}},
            {"install-finished", Phase::notRunning(), IState::finished(), {QStringLiteral("Starting it\u2026")}},
            {"pairing", Phase::pairing(), IState::idle(), {"Connecting this app to it"}},
            {"ready", Phase::ready(), IState::idle(), {"This app is connected to it"}},
        };
        // The same two widgets serve every row, so each case also tests the change from the row
        // before it. Between the two setters the view may briefly pair the new phase with the old
        // installer state, which is why the checks after them retry.
        for (const Case &c : cases) {
            app.runtime().setPhase(c.phase);
            model->installer()->setState(c.installer);
            // The text must equal a whole entry, not part of one. On failure the message lists
            // everything the view did show.
            for (const QString &t : c.shown)
                QTRY_VERIFY2(texts(&view).contains(t), qPrintable(c.name + ": " + t + " not in " + texts(&view).join(" | ")));
            // The expected label comes from the same rule for phase and installer that the
            // application exposes, so the table holds no button texts. The main button must be
            // disabled for the busy kind and enabled for every other.
            const auto button = SetUpProgress::button(c.phase, c.installer);
            QTRY_COMPARE(view.mainButton()->text(), button.label());
            QCOMPARE(view.mainButton()->isEnabled(), button.kind != SetUpProgress::Button::Kind::busy);
            snap(&view, QStringLiteral("setup-") + c.name, c.shown.front());
            snap(&screen, QStringLiteral("setup-screen-") + c.name);
        }
    }

    // Drives one application through the whole first run, then replays the walk-through in the
    // same window. Steps that follow directly from a click are compared at once; whatever depends
    // on the service or on a rebuilt page is retried with a timeout.
    void firstRunFromWelcomeToStart()
    {
        const quint16 ws = freePort(), control = freePort();
        Standin standin(m_dir.path());
        QVERIFY(standin.start({kScript, {}, ws, control}));
        installApplicationParts();
        Application::Environment environment = freshEnvironment(m_dir.filePath(QStringLiteral("app")), ws, control);
        // The folder chooser answers two folders, one of them already chosen.
        environment.chooseFolders = [](QWidget *) { return QStringList {QStringLiteral("/srv/picked"), QStringLiteral("/srv/alpha")}; };
        // The environment is moved into the application, so changes to it, such as the folder
        // chooser above, have to come before this line.
        Application app(std::move(environment));
        // The window uses both the application and the hosts, so it is declared last and destroyed
        // first.
        const AppHosts hosts(&app);
        MainWindow window(&app, hosts);
        window.resize(1200, 800);
        window.show();
        app.runtime().launch();
        // Checked without waiting: launch() must have set up the walk-through by the time it
        // returns.
        QVERIFY(app.runtime().onboarding());
        QPointer<OnboardingModel> model = app.runtime().onboarding();
        QTRY_VERIFY(walkThrough(&window, model));
        OnboardingView *view = walkThrough(&window, model);
        QCOMPARE(view->mainButton()->text(), QStringLiteral("Get Started"));
        // The first page has nothing to go back to, and a first run offers no way to end early.
        // The replay further down does show EndWalkThrough.
        QVERIFY(!button(view, QStringLiteral("Back")));
        QVERIFY(!button(view, QStringLiteral("EndWalkThrough")));
        QCOMPARE(view->findChild<onboarding::OnboardingStepBar *>()->accessibleName(), QStringLiteral("Welcome"));
        // The legend's sample dots are told apart by a screen reader: each is named by its sentence.
        QStringList dots;
        for (pane::StatusGlyph *glyph : view->findChildren<pane::StatusGlyph *>())
            if (glyph->isVisible())
                dots << glyph->accessibleName();
        // The lists are compared in order, so the sequence of the legend counts as well as its
        // names.
        QCOMPARE(dots, (QStringList {QStringLiteral("Amber needs you."), QStringLiteral("Green is done."), QStringLiteral("Blue is working."),
                                      QStringLiteral("Grey is idle.")}));
        snap(&window, QStringLiteral("welcome"));
        view->mainButton()->click();
        QCOMPARE(model->step(), OnboardingStep::setUp);
        // Consent is owed: the set-up step gives it and the application connects.
        QTRY_COMPARE_WITH_TIMEOUT(app.runtime().phase().kind, Runtime::Phase::Kind::needsConsent, 15000);
        QTRY_COMPARE(view->mainButton()->text(), QStringLiteral("Set Up This Computer"));
        snap(&window, QStringLiteral("setup-consent"), QStringLiteral("Connect this app to it"));
        view->mainButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(app.runtime().phase().kind, Runtime::Phase::Kind::ready, 20000);
        QTRY_COMPARE(view->mainButton()->text(), QStringLiteral("Continue"));
        snap(&window, QStringLiteral("setup-ready"), QStringLiteral("This app is connected to it"));
        view->mainButton()->click();
        QCOMPARE(model->step(), OnboardingStep::agents);
        // The agents arrive from the service after the step has opened, so both the list and the
        // enabled button are waited for. ShellOnly must be absent here, where the script has an
        // agent that is installed and signed in.
        QTRY_VERIFY_WITH_TIMEOUT(model->agents(), 15000);
        QTRY_VERIFY(view->mainButton()->isEnabled());
        QVERIFY(!button(view, QStringLiteral("ShellOnly")));
        snap(&window, QStringLiteral("agents"));
        view->mainButton()->click();
        QCOMPARE(model->step(), OnboardingStep::projects);
        // Four real folders, newest first, the first three ticked.
        QTRY_COMPARE_WITH_TIMEOUT(int(model->projects().size()), 4, 15000);
        // Delta is the fourth folder and starts unticked. Gamma keeps the slash its conversation
        // gave it.
        QCOMPARE(model->chosenPaths(), (QStringList {"/srv/alpha", "/srv/beta", "/srv/gamma/"}));
        // Untick beta on its row, add a folder with the chooser.
        QTRY_VERIFY(!view->findChildren<onboarding::OnboardingRow *>().isEmpty());
        // The row is found by its folder key, not by its label or position, so neither wording nor
        // order matters here.
        onboarding::OnboardingRow *beta = nullptr;
        for (auto *row : view->findChildren<onboarding::OnboardingRow *>())
            if (row->property("folderKey").toString() == QLatin1String("/srv/beta"))
                beta = row;
        QVERIFY(beta);
        // A real click in the middle of the row, not on its mark: the row as a whole has to toggle
        // the folder.
        QTest::mouseClick(beta, Qt::LeftButton, {}, QPoint(beta->width() / 2, beta->height() / 2));
        QTRY_COMPARE(model->chosenPaths(), (QStringList {"/srv/alpha", "/srv/gamma/"}));
        // The rows' marks are the kit's check marks, each named by its folder, not the desktop's
        // check boxes.
        QTRY_VERIFY(view->findChildren<QCheckBox *>().isEmpty());
        // Collects the names of the marks in one state, leaving out those hidden within the view.
        // Sorting makes the result independent of the order of the widgets. The names are the last
        // part of the path, so "/srv/gamma/" reads "gamma".
        const auto marks = [view](bool checked) {
            QStringList names;
            for (auto *mark : view->findChildren<ui::CheckMark *>())
                if (mark->isVisibleTo(view) && mark->isChecked() == checked)
                    names << mark->accessibleName();
            names.sort();
            return names;
        };
        QTRY_COMPARE(marks(true), (QStringList {QStringLiteral("alpha"), QStringLiteral("gamma")}));
        // Tested with contains, because delta is unticked too and beta is not the only name in the
        // list.
        QVERIFY2(marks(false).contains(QStringLiteral("beta")), qPrintable(marks(false).join(u',')));
        QTRY_VERIFY(button(view, QStringLiteral("ChooseFolder")));
        button(view, QStringLiteral("ChooseFolder"))->click();
        // The chooser returned picked and alpha. Alpha was chosen already and must not appear
        // twice, so two paths become three, with the new one last.
        QCOMPARE(model->chosenPaths(), (QStringList {"/srv/alpha", "/srv/gamma/", "/srv/picked"}));
        // Ticked and unticked rows alike keep their names readable.
        snap(&window, QStringLiteral("projects"), QStringLiteral("gamma"));
        snap(&window, QStringLiteral("projects"), QStringLiteral("beta"));
        // Pins are kept per computer, so the id of the shown link is needed to set and read them.
        const QString computer = app.links().shownLink()->id();
        // Alpha is pinned before the step is finished. Continuing must leave it pinned once:
        // neither switched off again nor added a second time.
        app.folders()->setPinned(true, QStringLiteral("/srv/alpha"), computer);
        view->mainButton()->click();
        QCOMPARE(model->step(), OnboardingStep::voice);
        QSet<QString> pinned;
        for (const QString &p : app.folders()->pinned(computer))
            pinned.insert(p);
        // Gamma is pinned without its trailing slash. A set hides duplicates, so the size is
        // compared as well: alpha listed twice would pass this line but give 4 on the next.
        QCOMPARE(pinned, (QSet<QString> {"/srv/alpha", "/srv/gamma", "/srv/picked"}));
        QCOMPARE(app.folders()->pinned(computer).size(), 3);
        snap(&window, QStringLiteral("voice"));
        // A key typed here is kept by the service; the connected row names the computer keeping it.
        auto *voiceSwitch = view->findChild<ui::SegmentSwitch *>();
        QVERIFY(voiceSwitch);
        // Emits the switch's signal directly, so the test does not depend on where the segment
        // lies on screen.
        Q_EMIT voiceSwitch->chosen(QStringLiteral("openAI"));
        QLineEdit *keyField = nullptr;
        // The field appears after the choice is handled. The assignment sits inside the retried
        // condition, so the search is repeated until it finds one.
        QTRY_VERIFY((keyField = view->findChild<QLineEdit *>()));
        keyField->setText(QStringLiteral("sk-good-1234"));
        QAbstractButton *connectKey = nullptr;
        QTRY_VERIFY(([&] {
            for (auto *b : view->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == QLatin1String("Connect"))
                    connectKey = b;
            return connectKey != nullptr;
        }()));
        QTRY_VERIFY(connectKey->isEnabled());
        connectKey->click();
        // The label is waited for because the service has to take the key first. "Desk" is the
        // daemon's name in the script.
        QTRY_VERIFY_WITH_TIMEOUT(view->findChild<QLabel *>(QStringLiteral("KeptOn")), 10000);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("KeptOn"))->text(), QStringLiteral("Kept on Desk"));
        QTest::qWait(100);
        snap(&window, QStringLiteral("voice-connected"), QStringLiteral("Kept on Desk"));
        view->mainButton()->click();
        QCOMPARE(model->step(), OnboardingStep::ready);
        QTRY_VERIFY(view->findChild<QWidget *>(QStringLiteral("ReadySummary")));
        QStringList rows;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     // The condition runs many times, so the list is emptied on
                                     // each try. Otherwise two tries that saw two rows each would
                                     // add up to four and pass.
                                     rows.clear();
                                     for (auto *l : view->findChildren<QLabel *>(QStringLiteral("SummaryRow")))
                                         rows << l->text();
                                     return rows.size() == 4;
                                 }()),
                                 10000);
        // Each row reflects an earlier step: the connected service, the one agent ready for use,
        // the three pins by folder name, and the voice choice.
        QCOMPARE(rows, (QStringList {"The Quorvel CLI is running in the background on this computer", "Claude Code is ready",
                                     "3 projects pinned: alpha, gamma, picked",
                                     "Talk it through with OpenAI, dictation built in"}));
        QTest::qWait(300);
        snap(&window, QStringLiteral("ready"), QStringLiteral("3 projects pinned: alpha, gamma, picked"));
        QCOMPARE(view->mainButton()->text(), QStringLiteral("Start a Session"));
        view->mainButton()->click();
        QTRY_VERIFY(!app.runtime().onboarding());
        QVERIFY(SettingsStore::standard()->boolValue(QStringLiteral("quorvel.mac.onboarded"), false));
        QCOMPARE(app.folders()->pinned(computer).size(), 3);

        // A replay from the gallery stores nothing and pins nothing.
        SettingsStore::standard()->sync();
        // Takes every stored key with its value, so the comparison at the end notices a setting
        // that was added, removed or changed, whichever it is.
        QStringList keysBefore = SettingsStore::standard()->keys();
        QMap<QString, QVariant> before;
        for (const QString &k : keysBefore)
            before.insert(k, SettingsStore::standard()->value(k));
        // Starts at the projects step, with the last flag set to make it a replay. The application
        // owns the model, and the view for it is built once the runtime is handed it.
        auto *replay = new OnboardingModel(OnboardingStep::projects, false, true, app.runtime().daemon(), &app);
        app.runtime().setOnboarding(replay);
        QTRY_VERIFY(walkThrough(&window, replay));
        // The pointer has to move to the new view; the first one belongs to the finished
        // walk-through.
        view = walkThrough(&window, replay);
        QVERIFY(button(view, QStringLiteral("EndWalkThrough")));
        // Waits until folders are ticked. With nothing chosen, finishing the step would have
        // nothing to pin and the comparison would prove little.
        QTRY_VERIFY_WITH_TIMEOUT(!app.runtime().onboarding()->chosenPaths().isEmpty(), 15000);
        // Two clicks go from projects over voice to ready; the third, below, ends the replay.
        view->mainButton()->click();
        view->mainButton()->click();
        QCOMPARE(app.runtime().onboarding()->step(), OnboardingStep::ready);
        view->mainButton()->click();
        QTRY_VERIFY(!app.runtime().onboarding());
        QMap<QString, QVariant> after;
        for (const QString &k : SettingsStore::standard()->keys())
            after.insert(k, SettingsStore::standard()->value(k));
        QCOMPARE(after, before);
    }

    // With the sample, the folder the walk-through pins is the one the sample's web-shop
    // sessions work in; the session "Start a Session" leads to there joins their group, so the
    // sidebar shows one web-shop group, not two of that name.
    void startASessionInThePinnedProjectJoinsItsGroup()
    {
        const quint16 ws = freePort(), control = freePort();
        QFile sample(QStringLiteral(QUORVEL_SOURCE_ROOT "/tools/standin/sample-sessions.json"));
        QVERIFY(sample.open(QIODevice::ReadOnly));
        // Work trees below a temporary folder are never offered as projects: this one lives in
        // the home folder, as the stand-in's state folder does when the script starts it.
        QTemporaryDir home(QDir::homePath() + QStringLiteral("/standin-XXXXXX"));
        QVERIFY(home.isValid());
        Standin standin(home.path());
        QVERIFY(standin.start({sample.readAll(), {}, ws, control}));
        installApplicationParts();
        Application app(freshEnvironment(m_dir.filePath(QStringLiteral("sample-app")), ws, control));
        const AppHosts hosts(&app);
        MainWindow window(&app, hosts);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        app.runtime().launch();
        QPointer<OnboardingModel> model = app.runtime().onboarding();
        QVERIFY(model);
        QTRY_VERIFY(walkThrough(&window, model));
        OnboardingView *view = walkThrough(&window, model);
        // Asks the view for its main button on each press and waits until it can be used, so a
        // step still loading is not clicked too early. A failed wait returns from this lambda, not
        // from the test.
        const auto press = [&] {
            QAbstractButton *b = view->mainButton();
            QTRY_VERIFY(b->isVisible() && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        };
        press(); // Get Started
        QTRY_COMPARE_WITH_TIMEOUT(view->mainButton()->text(), QStringLiteral("Set Up This Computer"), 15000);
        press();
        QTRY_COMPARE_WITH_TIMEOUT(app.runtime().phase().kind, Runtime::Phase::Kind::ready, 20000);
        QTRY_COMPARE(view->mainButton()->text(), QStringLiteral("Continue"));
        press();
        QTRY_COMPARE(model->step(), OnboardingStep::agents);
        QTRY_VERIFY_WITH_TIMEOUT(view->mainButton()->isEnabled(), 15000);
        press();
        QTRY_COMPARE(model->step(), OnboardingStep::projects);
        QString webShop;
        // The result of the wait is not used; the check after it fails with the list of chosen
        // paths, which says more. The full path can't be written down beforehand because the
        // temporary folder's name is random. The slash in the suffix keeps out a folder such as
        // "my-web-shop".
        QTest::qWaitFor([&] {
            for (const QString &p : model->chosenPaths())
                if (p.endsWith(QLatin1String("/web-shop")))
                    webShop = p;
            return !webShop.isEmpty();
        }, 15000);
        QVERIFY2(!webShop.isEmpty(), qPrintable(model->chosenPaths().join(QLatin1Char(','))));
        press(); // pins the ticked folders
        QTRY_COMPARE(model->step(), OnboardingStep::voice);
        press();
        QTRY_COMPARE(model->step(), OnboardingStep::ready);
        QTRY_COMPARE(view->mainButton()->text(), QStringLiteral("Start a Session"));
        press();
        QTRY_VERIFY(!app.runtime().onboarding());

        // The New Session sheet in its new-group mode: the pinned web-shop row, then Start.
        // The pinned folder's row, written with "~" for the home folder.
        const QString shown = QLatin1String("Folder ") + ProjectChoices::displayPath(webShop, QDir::homePath());
        QWidget *row = nullptr;
        QStringList rows;
        QTest::qWaitFor([&] {
            rows.clear();
            for (auto *r : window.findChildren<QWidget *>(QStringLiteral("LauncherRow")))
                if (r->isVisible()) {
                    // The names seen on the last try are kept for the failure message.
                    rows << r->accessibleName();
                    if (r->accessibleName() == shown)
                        row = r;
                }
            return row != nullptr;
        }, 10000);
        QVERIFY2(row, qPrintable(shown + QLatin1String(" not in ") + rows.join(QLatin1String(" | "))));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 3, row->height() / 2));
        QAbstractButton *create = button(&window, QStringLiteral("LauncherCreate"));
        QVERIFY(create);
        QTRY_VERIFY(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton, {}, create->rect().center());
        // Seven includes the session just created, so this number has to change along with the
        // sample file when sessions are added to or taken from it.
        QTRY_VERIFY_WITH_TIMEOUT(app.links().shownLink()->sessions().size() == 7, 10000);
        QString created;
        // The new session is told from the sample's by its id prefix, so ids in the sample must
        // not begin with "qv-".
        for (const Session &s : app.links().shownLink()->sessions())
            if (s.id.startsWith(QLatin1String("qv-")))
                created = s.id;
        QVERIFY(!created.isEmpty());

        // On screen: one header named web-shop, holding the new session's row beneath it.
        QList<QWidget *> headers;
        // Retried until there is exactly one visible web-shop header and it holds the new session.
        // The size is tested first, so first() is not reached on an empty list. The cast holds
        // because the list is filled from SidebarGroupHeader widgets alone.
        QTRY_VERIFY(([&] {
            headers.clear();
            for (auto *h : window.findChildren<SidebarGroupHeader *>())
                if (h->isVisible() && h->accessibleName() == QLatin1String("web-shop"))
                    headers << h;
            return headers.size() == 1
                && std::ranges::any_of(static_cast<SidebarGroupHeader *>(headers.first())->group().members,
                                       [&](const Session &s) { return s.id == created; });
        }()));
        auto *header = static_cast<SidebarGroupHeader *>(headers.first());
        // Used in the failure message: each session as id@folder^group, with nothing after the
        // caret when it has no group.
        QStringList listed;
        for (const Session &s : app.links().shownLink()->sessions())
            listed << s.id + QLatin1Char('@') + s.cwd + QLatin1Char('^') + s.group.value_or(QString());
        QVERIFY2(std::ranges::any_of(header->group().members, [&](const Session &s) { return s.id == created; }),
                 qPrintable(listed.join(QLatin1String(" | "))));
        // Header and row are both converted to window coordinates, so their positions can be
        // compared whatever their parents are. The header must lie wholly inside the window.
        const QRect headerOnScreen(header->mapTo(&window, QPoint(0, 0)), header->size());
        QVERIFY(window.rect().contains(headerOnScreen));
        SidebarRow *newRow = nullptr;
        // Searches beneath the header's own parent, so a row elsewhere in the window does not
        // count. The pointer is cleared on each try, because the sidebar may have replaced its
        // rows since the last one.
        QTRY_VERIFY(([&] {
            newRow = nullptr;
            for (auto *r : header->parentWidget()->findChildren<SidebarRow *>())
                if (r->isVisible() && r->session().id == created)
                    newRow = r;
            return newRow != nullptr;
        }()));
        const QRect rowOnScreen(newRow->mapTo(&window, QPoint(0, 0)), newRow->size());
        // QRect::bottom() is the last line inside the rectangle. A header at 100 with a height of
        // 30 ends at 129, and a row directly beneath it starts at 130.
        QVERIFY2(rowOnScreen.top() >= headerOnScreen.bottom(), qPrintable(QStringLiteral("row at %1, header ends at %2").arg(rowOnScreen.top()).arg(headerOnScreen.bottom())));
        snap(&window, QStringLiteral("sample-started"));
    }
};

// Supplies main() with the application object the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(WalkThroughTest)
#include "test_onboarding_walkthrough.moc"
