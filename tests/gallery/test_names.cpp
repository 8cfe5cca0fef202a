// The names the application's views carry for the component outline, gathered from the running
// application against the stand-in: the main window with nothing selected, the New Session
// sheet, a session open, its toolbox with each tool, the sheets, the search palette and the
// shortcut sheet, each step of a walk-through, the command center, the shelf's strip, panel and
// notice, every gallery sample drawn, and the settings window's tabs. They go to an artefact
// beside the names the views are meant to carry, with what each side lacks.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"

#include "App/OnboardingViews.h"
#include "App/ShelfCoordinator.h"
#include "App/SettingsWindow.h"
#include "UI/Controls/TabStrip.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Onboarding/Model/OnboardingModel.h"
#include "TestArtifacts.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Typography.h"

#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <set>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Every view of the application that carries a name, under its own type name.
const std::set<QString> &listedNames()
{
    // Built once, on the first call, and kept for the rest of the run, so the returned reference
    // stays valid.
    static const std::set<QString> names = [] {
        std::set<QString> out;
        for (const char *n :
             {"AddComputerSheet", "AddComputerTile", "AddMenuButton", "AddressGlobe", "AgentBrowserShield", "AgentSetupCard",
              "AgentsStep", "AnnotationsChip", "AskedRow", "AttachmentTray", "BackToMainButton", "BackgroundTasksCard",
              "BrowserAddressBar", "BrowserNavButtons", "BrowserPane", "CLIUpdateRow", "CanvasChip", "CanvasPane", "CanvasZoom",
              "ChangeCommitRow", "ChangedFileRow", "ChangesLineButton", "ChangesPane", "ChangesSectionHeader", "CodeDigitsField",
              "CommandCenterAttachButton", "CommandCenterAttachmentCards", "CommandCenterButton", "CommandCenterChoiceButton",
              "CommandCenterCircleWords", "CommandCenterDock", "CommandCenterEmptyThread", "CommandCenterEventRow",
              "CommandCenterFailedRow", "CommandCenterItRow", "CommandCenterMenu", "CommandCenterMuteButton",
              "CommandCenterNoteRow", "CommandCenterPage", "CommandCenterPagePrompt", "CommandCenterReceiptRow",
              "CommandCenterSessionStatus", "CommandCenterSettingsSheet", "CommandCenterSpokenText", "CommandCenterStartedRow",
              "CommandCenterStateCircle", "CommandCenterSuggestionButton", "CommandCenterThinkingRow",
              "CommandCenterToolbarButton", "CommandCenterTypedComposer", "CommandCenterTypedEventRow",
              "CommandCenterTypedItRow", "CommandCenterTypedReceiptRow", "CommandCenterTypedYouRow", "CommandCenterWhichRow",
              "CommandCenterYouRow", "CommentCount", "CommentMessage", "CommentThreadRow", "CommentsButton", "CommentsColumn",
              "CommentsHeader", "ComposerAttachButton", "ComposerField", "ComposerSendButton", "ComputerRail",
              "ComputerStyleForm", "ComputerTile", "ContextButton", "DesigningShimmer", "DismissedLine", "ElementChip",
              "EmptyActivity", "FolderLauncher", "FoundComputerRow", "GalleryGetStartedCard", "HighlightViewerView",
              "KeepAwakeButton", "KeyboardSettingsView", "Keycaps", "KeymapRow", "KeymapSectionCard", "KeymapStrip",
              "LabelDivider", "LastRunBar", "LearnPanel", "LinkStatusBar", "ListeningWave", "MacSwitch", "ModelButton",
              "ModelPopover", "NewGroupButton", "NowCard", "OnboardingRow", "OnboardingStepBar", "OnboardingStepMark",
              "OnboardingView", "PairPhoneSheet", "PaneComposer", "PaneDropOverlay", "PaneEdge", "PaneFallbackCard", "PaneHeader",
              "PaneListening", "PaneLiveTerminal", "PaneMicButton", "PanePromptCard", "PaneQueuedPrompts", "PaneReceipt",
              "PaneStatusCard", "PaneTerminal", "PastRow", "PermissionPromptView", "PlanBar", "PlanBuildButton", "PlanChip",
              "PlanMenu", "PlanPane", "PlanPromptView", "PlanPublishButton", "PlanPublishPopover", "PlanRefusal",
              "PlanViewSwitch", "PlanWaiting", "ProjectsStep", "PublishButton", "PublishPopover", "PublishedLinksSheet",
              "QRCameraView", "QuestionPromptView", "QuoteChip", "RecentConversations", "RecoveryView", "ReportSheet",
              "ResetSheet", "ResizeLine", "ResumedDivider", "SearchButton", "SearchPalette", "SentAttachments", "SessionsTopRow",
              "SetUpStep", "ShareCommentDetails", "SharingSettingsView", "ShelfDotRow", "ShelfEmpty", "ShelfFoldedTile",
              "ShelfHead", "ShelfMenuBarContent", "ShelfNotice", "ShelfPanel", "ShelfPromptCard", "ShelfSessionRow",
              "ShelfSettingsView", "ShelfStatusLine", "ShelfStrip", "ShelfTalkField", "ShelfTile", "ShortcutSheet",
              "SidebarBrowserRow", "SidebarCanvasRow", "SidebarChangesRow", "SidebarEdge", "SidebarEmptyRow",
              "SidebarGroupHeader", "SidebarPlanRow", "SidebarRow", "SidebarSettingsView", "SidebarTerminalRow",
              "SidebarToggleButton", "SidebarTopRow", "StartSessionView", "StatusPill", "StepLine", "StoppedRow",
              "StoppedTurnCard", "TerminalBar", "TerminalPane", "TerminalUnavailable", "ToolBoxView", "ToolControls",
              "ToolWindowView", "ToolboxFullScreenButton", "ToolboxLiveTerminal", "ToolboxTabs", "ToolboxToggleButton",
              "ToolboxView", "TrustFolderCard", "UpdateBar", "UsagePopover", "ViewModeSwitch", "VoiceStep", "WelcomeStep",
              "WindowLeadButtons"})
            out.insert(QString::fromLatin1(n));
        return out;
    }();
    return names;
}

// Names the list above leaves out that the views' own descriptions give them.
const std::set<QString> &ownNames()
{
    // These names pass the typo check at the end of the test, yet they still appear in the
    // artefact under the carried names that are not listed.
    static const std::set<QString> names {u"AnnotateToolbar"_s, u"AnnotationsList"_s, u"BrowserChat"_s, u"CanvasBuildButton"_s,
                                          u"CommentReplyField"_s, u"DiffLinesView"_s, u"OnboardingPairCard"_s, u"PlanTooLong"_s, u"PushCard"_s,
                                          u"ReadyStep"_s, u"SetupView"_s, u"ShareCommentChip"_s, u"SidebarCommandCenterRow"_s,
                                          u"SidebarView"_s, u"UsageSummary"_s};
    return names;
}

// The names carried under root, each with the tag places its views use.
void gather(const QWidget *root, std::map<QString, std::set<int>> &names)
{
    // findChildren leaves out the root itself, so it is put in front. The const_cast is there just
    // to fit the list's element type; the widgets are read and not changed. Hidden widgets are
    // found as well, so a view counts once it exists, whether or not it is on screen.
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(const_cast<QWidget *>(root));
    for (const QWidget *w : all)
        if (!ui::componentName(w).isEmpty())
            names[ui::componentName(w)].insert(w->property("quorvel.componentPlace").toInt());
}

// Writes one section: a heading with the number of names, one name to a line, then a blank line.
// The set keeps the names sorted and without duplicates, so two runs that find the same names
// write the same text.
void writeList(QFile &file, const QString &heading, const std::set<QString> &names)
{
    file.write("# " + heading.toUtf8() + " (" + QByteArray::number(qsizetype(names.size())) + ")\n");
    for (const QString &n : names)
        file.write(n.toUtf8() + '\n');
    file.write("\n");
}

} // namespace

// A single long test walks the application through its states and adds up the names it meets. The
// checks come at the end, since a name may turn up in whichever state shows its view.
class TestComponentNames : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // The directory belongs to the test object, so it outlives the application started in
    // carriedNames() and is removed when the test object is destroyed.
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        // The launcher's views, as the application's entry registers them.
        m_dir = std::make_unique<QTemporaryDir>();
    }

    // Each stage opens something, gives the event loop time to build its views, gathers, and in
    // most cases closes it again before the next. Names are never taken out of the map, so a later
    // stage cannot undo what an earlier one found.
    void carriedNames()
    {
        RunningApp running(m_dir->path());
        // Two sessions in different states, one working and one idle, give the sidebar a row of
        // each kind. The later stages use alpha alone.
        QVERIFY(running.start(QJsonArray {standinSession(u"alpha"_s, u"working"_s), standinSession(u"beta"_s, u"idle"_s)}));
        Application *state = running.state();
        state->presentation().hasDebugFeatures = true;
        running.window()->resize(1400, 1000);
        std::map<QString, std::set<int>> carried;
        // The lambda hides the function of the same name, so the call inside needs the leading ::
        // to reach the one that takes the map.
        const auto gather = [&carried](const QWidget *root) { ::gather(root, carried); };

        // Nothing selected, then the New Session sheet.
        QTest::qWait(100);
        gather(running.window());
        // The sheet is gathered while it is open and closed before a session is selected, so the
        // two states do not overlap.
        state->presentation().setCreatingSession(true);
        QTest::qWait(100);
        gather(running.window());
        state->presentation().setCreatingSession(false);

        // A session open in the workspace.
        state->selection().setSelection(u"alpha"_s);
        QTest::qWait(100);
        gather(running.window());

        // The toolbox, the search palette and the shortcut sheet over it.
        state->toolbox()->toggleToolbox();
        QTest::qWait(100);
        gather(running.window());
        // Each tool in the toolbox: a browser, changes, a terminal, the session's plan and a canvas.
        // Each is gathered again until its pane is there, however slowly it is made.
        for (const auto &[tab, pane] : std::vector<std::pair<ToolTab, QString>> {
                 {ToolTab {Tool::browser, std::nullopt}, u"BrowserPane"_s}, {ToolTab {Tool::changes, std::nullopt}, u"ChangesPane"_s}, {ToolTab {Tool::terminal, u"alpha"_s}, u"TerminalPane"_s},
                 {ToolTab {Tool::plan, u"alpha"_s}, u"PlanPane"_s}, {ToolTab {Tool::canvas, std::nullopt}, u"CanvasPane"_s}}) {
            // The second argument names the session the tool is shown for. Terminal and plan carry
            // the session in the tab itself too, while the other three leave it empty.
            state->browsers()->show(tab, u"alpha"_s);
            // A toggle would close a toolbox that is already open, so it is used only when the
            // toolbox is shut.
            if (!state->toolbox()->isMainToolboxOpen())
                state->toolbox()->toggleToolbox();
            // The condition gathers each time it is polled, so names from views that appear
            // briefly while a pane is being made are kept too. A pane that has not appeared after
            // 20 seconds fails the test with its name in the message.
            QVERIFY2(QTest::qWaitFor([&] {
                gather(running.window());
                return carried.count(pane) > 0;
            }, 20000), qPrintable(pane));
        }
        // The loop opened the toolbox wherever it found it shut, so this toggle is the one that
        // closes it before the sheets are shown.
        state->toolbox()->toggleToolbox();

        // The sheets: adding a computer, pairing a phone, the published links, the command
        // center's settings.
        const std::vector<std::function<void(bool)>> sheets {[state](bool on) { state->presentation().setAddingComputer(on); },
                                                              [state](bool on) { state->presentation().setPairingPhone(on); },
                                                              [state](bool on) { state->presentation().setShowingPublishedLinks(on); },
                                                              [state](bool on) { state->presentation().setCommandCenterSettingsOpen(on); }};
        for (const auto &sheet : sheets) {
            sheet(true);
            QTest::qWait(150);
            gather(running.window());
            sheet(false);
        }
        state->presentation().setSearching(true);
        QTest::qWait(100);
        gather(running.window());
        state->presentation().setSearching(false);
        state->presentation().setShowingShortcuts(true);
        QTest::qWait(100);
        gather(running.window());
        state->presentation().setShowingShortcuts(false);

        // Each step of a demo walk-through.
        for (const OnboardingStep step : {OnboardingStep::welcome, OnboardingStep::setUp, OnboardingStep::agents,
                                          OnboardingStep::projects, OnboardingStep::voice, OnboardingStep::ready}) {
            // Each step gets a model of its own that starts at that step, so the walk does not
            // depend on moving from one step to the next. Setting the onboarding back to null at
            // the end of the pass ends it before the next model is set.
            state->runtime().setOnboarding(new OnboardingModel(step, true, true, state->runtime().daemon(), state));
            QTRY_VERIFY(running.window()->findChild<OnboardingView *>());
            QTest::qWait(50);
            gather(running.window());
            state->runtime().setOnboarding(nullptr);
        }
        // Taking the model away need not remove the view at once, so the test waits until it is
        // gone before going on to the command center.
        QTRY_VERIFY(!running.window()->findChild<OnboardingView *>());

        // The command center.
        state->presentation().setShowsCommandCenter(true);
        QTest::qWait(100);
        gather(running.window());

        // The shelf's windows: the strip, the panel open on it, then the notice of a hidden shelf.
        state->presentation().setShowsCommandCenter(false);
        // The shelf's views are looked for in separate windows, so every visible top-level window
        // is walked, not just the main one. The result says whether the name has been met at this
        // or an earlier stage. As it gathers on each call, it can be polled by QTRY_VERIFY.
        const auto carriedInWindows = [&carried, &gather](const QString &name) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    gather(w);
            return carried.count(name) > 0;
        };
        state->shelfApp()->showShelf();
        QTRY_VERIFY(carriedInWindows(u"ShelfPanel"_s));
        // No waiting here: the strip has to be there by the time the panel has been found.
        QVERIFY(carriedInWindows(u"ShelfStrip"_s));
        // The panel is closed first, then the shelf is hidden, which is what brings up its notice.
        state->shelf()->closePanel();
        state->shelfApp()->hideShelfUntilNeeded();
        QTRY_VERIFY(carriedInWindows(u"ShelfNotice"_s));
        state->presentation().setShowsCommandCenter(true);

        // The gallery, every sample drawn.
        state->presentation().toggleGallery();
        auto *gallery = running.window()->findChild<ComponentGallery *>();
        QVERIFY(gallery);
        // The gallery has to be visible and to have its column before its samples can be made to
        // draw.
        QTRY_VERIFY(gallery->isVisible() && gallery->column());
        // Samples out of sight normally let their views go, and their names would go with them.
        // With releasing switched off, updating the visibility leaves every sample with its view
        // for the gathering. The switch is static and so shared by all samples, which is why it is
        // set back right afterwards.
        ComponentSample::setReleasesOutOfView(false);
        ComponentSample::updateVisibility(gallery->scrollArea());
        gather(running.window());
        ComponentSample::setReleasesOutOfView(true);

        // Each tab of the settings window, shown.
        SettingsWindow settings(state);
        settings.show();
        // Each tab is made current and given a moment before gathering, so that a page built when
        // it is first shown is counted.
        for (int i = 0; i < settings.tabs()->count(); ++i) {
            settings.tabs()->setCurrentIndex(i);
            QTest::qWait(20);
            gather(&settings);
        }

        std::set<QString> names;
        for (const auto &[name, places] : carried)
            names.insert(name);
        // Two set differences: missing is listed but not carried, unlisted is carried but not
        // listed. Missing names go to the artefact and do not fail the test by themselves, while
        // unlisted ones are checked against ownNames() below.
        std::set<QString> missing, unlisted;
        for (const QString &n : listedNames())
            if (!names.count(n))
                missing.insert(n);
        for (const QString &n : names)
            if (!listedNames().count(n))
                unlisted.insert(n);

        // The artefact is written and closed before the checks that follow. A failed check returns
        // from the test at once, and the lists are most useful in just that case.
        QFile file(artifactsDir() + u"/component-names.txt"_s);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        writeList(file, u"Carried by the main window, the gallery and the settings window"_s, names);
        writeList(file, u"Listed, carried by no widget walked"_s, missing);
        writeList(file, u"Carried, not listed"_s, unlisted);
        file.close();

        // Where the known tags sit.
        using P = ui::ComponentTagPlace;
        // The set must hold exactly one place, so two views with the same name and different
        // places fail here. A name that was never gathered fails as well, because the lookup then
        // gives an empty set. The lookup may add such a name to the map, but names was copied from
        // it earlier and does not change.
        for (const auto &[name, place] : std::vector<std::pair<QString, P>> {
                 {u"ComposerField"_s, P::below}, {u"OnboardingView"_s, P::inside}, {u"OnboardingRow"_s, P::inside},
                 {u"LearnPanel"_s, P::inside}, {u"AgentsStep"_s, P::inside}, {u"GalleryGetStartedCard"_s, P::inside},
                 {u"ShelfMenuBarContent"_s, P::inside}})
            QVERIFY2(carried[name] == std::set<int> {int(place)}, qPrintable(name));

        // A name outside both lists is a typo.
        for (const QString &n : unlisted)
            QVERIFY2(ownNames().count(n), qPrintable(n + u" is neither a listed name nor a view's own"_s));
        // A few names that must be present whatever else is missing, taken from different parts of
        // the application: sidebar, panes, command center, settings and onboarding. Without them a
        // run that gathered almost nothing could still get past the typo check.
        for (const QString &n : {u"NowCard"_s, u"SidebarRow"_s, u"PaneHeader"_s, u"CommandCenterPage"_s, u"KeyboardSettingsView"_s,
                                 u"OnboardingStepMark"_s, u"MacSwitch"_s})
            QVERIFY2(names.count(n), qPrintable(n));
    }
};

QTEST_MAIN(TestComponentNames)
#include "test_names.moc"
