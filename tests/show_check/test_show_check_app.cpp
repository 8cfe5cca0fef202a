// The check of what shows, run over the assembled application against the stand-in in the states
// a person walks through: the window with a session, the New Session sheet, each sheet, the
// toolbox with each kind of tab, the search palette, the shortcuts sheet, the command center,
// the shelf's panel, every section of the component gallery and every tab of the settings
// window, and Tab walked from a session; in light and in dark, at the window's own size and at
// its smallest; and every window open while the appearance switches both ways. A second run of
// the same executable does it all at twice the scale. What it finds goes to an artefact too.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/CanvasPane.h"
#include "App/SettingsWindow.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "UI/Controls/CapsuleButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterToolbarButton.h"
#include "LinkClients/DemoLink.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/TabStrip.h"
#include "Features/Sidebar/Views/SidebarRow.h"
#include "App/ShelfCoordinator.h"
#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "tests/support/PictureProbe.h"
#include "tests/show_check/RefundProject.h"
#include "tests/support/ShowCheck.h"

#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// What the design draws so, with why (one line each).
struct Allowed {
    QString pattern;
    QString reason;
};

const std::vector<Allowed> &allowed()
{
    static const std::vector<Allowed> list {
        {u"wider than its viewport: quorvel::SidewaysScroller "_s, u"a code block's lines scroll sideways under the wheel, with no bar"_s},
        {u"not reached with Tab: quorvel::views::PaneMicButton "_s, u"dictation and talking have their keys in the keymap"_s},
        {u"not reached with Tab: quorvel::CommandCenterButton 'talk-circle'"_s, u"talking has its key in the keymap"_s},
        {u"not reached with Tab: quorvel::views::ComposerSendButton "_s, u"Return in the composer sends, Escape stops"_s},
        {u"not reached with Tab: quorvel::views::ComposerAttachButton "_s, u"Tab moves between the panes' composers; files also reach one by dropping"_s},
        {u"not reached with Tab: QAbstractButton 'ToolTabClose' "_s, u"the File menu's Close closes the front tab where the toolbox has the keyboard"_s},
        {u"not reached with Tab: quorvel::HeaderIconButton "_s, u"the Toolbox menu switches the page's scheme"_s},
        {u"not reached with Tab: quorvel::CodeCopyButton "_s, u"the code is selectable text; the copy key copies it"_s},
        {u"not reached with Tab: quorvel::(ShelfTile|ShelfFoldedTile) "_s, u"the shelf's head picks a computer with Ctrl+1 to 9"_s},
        {u"not reached with Tab: QToolButton '' \"\" at \\d+,\\d+ 17x17"_s, u"the shelf's notice is a window that never takes the keyboard; it names the key that brings the shelf back"_s},
        {u"(text cut|contrast): quorvel::PublishButton '' \"Publish(ed)?\" at \\d+,\\d+ 30x28"_s,
         u"a bar short of room shows the publish button's globe alone, its word being its name and tip; the globe is a mark, which reads at 3:1"_s},
        {u"^talk failed: .*icon contrast: (quorvel::CommandCenterButton 'talk-circle'|QAbstractButton 'talk-toolbar-talk') "_s,
         u"the failed circle's ring and arrow are drawn in the gold's text tone, thinner than a pixel at the circle's size, so no pixel reaches it; left as the design draws it"_s},
    };
    return list;
}

bool isAllowed(const QString &finding)
{
    for (const Allowed &a : allowed())
        if (QRegularExpression(a.pattern).match(finding).hasMatch())
            return true;
    return false;
}

} // namespace

class TestShowCheckApp : public QObject {
    Q_OBJECT

public:
    // The canvas's pages are served under its scheme, registered before the application starts.
    static void initMain() { Canvas::registerScheme(); }

private:

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_found;

    // Every window shown now, checked under the name of the state.
    void checkShown(const QString &state)
    {
        // What a state change sets off (a sheet laid out, a pane made) has come to rest.
        QTest::qWait(450);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || qobject_cast<QMenu *>(w) || w->windowType() == Qt::ToolTip || w->width() <= 0 || w->height() <= 0)
                continue;
            m_found << showCheck(w, state + u" / "_s + QString::fromLatin1(w->metaObject()->className()));
        }
    }

    // What was found, less what the design draws so, to an artefact; fails on the rest.
    void report(const QString &name)
    {
        m_found.removeDuplicates();
        QStringList faults;
        for (const QString &f : std::as_const(m_found))
            if (!isAllowed(f))
                faults << f;
        const QString run = name + (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? u"-scale"_s + qEnvironmentVariable("QT_SCALE_FACTOR") : QString());
        QFile file(artifactsDir() + u"/show-check-"_s + run + u".txt"_s);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_found.join(u'\n').toUtf8() + '\n');
        // The message of a failure is cut short; the faults are written whole beside it.
        QFile faultsFile(artifactsDir() + u"/show-check-"_s + run + u"-faults.txt"_s);
        if (faultsFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
            faultsFile.write(faults.join(u'\n').toUtf8() + '\n');
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + u" findings:\n"_s + faults.join(u'\n')));
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        // The screens are checked at rest: sheets and panels come in without their fades.
        ui::EffectiveAppearance::instance().setReducesMotion(true);
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        m_dir.reset();
    }

    void everyScreen_data()
    {
        QTest::addColumn<ui::ColorScheme>("scheme");
        QTest::addColumn<bool>("smallest");
        QTest::newRow("light") << ui::ColorScheme::light << false;
        QTest::newRow("dark") << ui::ColorScheme::dark << false;
        QTest::newRow("light smallest") << ui::ColorScheme::light << true;
        QTest::newRow("dark smallest") << ui::ColorScheme::dark << true;
    }
    void everyScreen()
    {
        QFETCH(ui::ColorScheme, scheme);
        QFETCH(bool, smallest);
        m_found.clear();
        RunningApp running(m_dir->path());
        QJsonObject lead = standinSession(u"alpha"_s, u"working"_s, u"web-shop"_s);
        lead.insert(u"lastLine"_s, u"Refunds now go back to the card they came from."_s);
        // A session asking a question, whose card takes the keyboard in the Tab walk.
        QJsonObject asking = standinSession(u"beta"_s, u"waiting"_s, u"docs"_s);
        asking.insert(u"waitingFor"_s, u"answer"_s);
        const QJsonObject question {{u"promptId"_s, u"q1"_s}, {u"kind"_s, u"question"_s}, {u"since"_s, u"2026-01-01T10:00:00.000Z"_s},
                                    {u"questions"_s, QJsonArray {QJsonObject {{u"question"_s, u"Which format?"_s}, {u"multiSelect"_s, false},
                                                                              {u"options"_s, QJsonArray {QJsonObject {{u"label"_s, u"Markdown"_s}},
                                                                                                         QJsonObject {{u"label"_s, u"HTML"_s}}}}}}}};
        // Past conversations, for the sidebar's Recent Conversations.
        QJsonArray conversations;
        for (const auto &[id, title, age] : {std::tuple {u"conv-refunds"_s, u"Spike: refunds through the payment provider"_s, u"now-5m"_s},
                                             std::tuple {u"conv-ngram"_s, u"Try n-gram search on a copy of the index"_s, u"now-3d"_s},
                                             std::tuple {u"conv-cache"_s, u"Cache the CI dependencies between runs"_s, u"now-9d"_s}})
            conversations.append(QJsonObject {{u"id"_s, id}, {u"agent"_s, u"claude"_s}, {u"cwd"_s, u"/home/ada/web-shop"_s}, {u"title"_s, title},
                                              {u"lastPrompt"_s, u"Write down what the provider's API needs."_s}, {u"updatedAt"_s, age}});
        QVERIFY(running.start(QJsonArray {lead, QJsonObject {{u"session"_s, asking}, {u"prompts"_s, QJsonArray {question}}}}, std::nullopt,
                              {{u"launcher"_s, QJsonObject {{u"conversations"_s, conversations}}}}));
        // As the person chooses it: the application applies its own setting once it starts.
        running.app()->setAppearance(scheme == ui::ColorScheme::dark ? Appearance::dark : Appearance::light);
        QCOMPARE(ui::EffectiveAppearance::current(), scheme);
        Application *state = running.state();
        state->presentation().hasDebugFeatures = true;
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (smallest) {
            window->resize(980, 620);
            QTRY_COMPARE(window->size(), QSize(980, 620));
        }

        checkShown(u"nothing selected"_s);
        state->presentation().setCreatingSession(true);
        checkShown(u"New Session"_s);
        state->presentation().setCreatingSession(false);

        state->selection().setSelection(u"alpha"_s);
        QTest::qWait(150);
        checkShown(u"a session"_s);
        saveArtifact(window, u"show-check-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u"-a-session"_s);

        for (const auto &[tab, pane] : std::vector<std::pair<ToolTab, QString>> {
                 {ToolTab {Tool::browser, std::nullopt}, u"browser"_s}, {ToolTab {Tool::changes, std::nullopt}, u"changes"_s},
                 {ToolTab {Tool::terminal, u"alpha"_s}, u"terminal"_s}, {ToolTab {Tool::plan, u"alpha"_s}, u"plan"_s},
                 {ToolTab {Tool::canvas, std::nullopt}, u"canvas"_s}}) {
            state->browsers()->show(tab, u"alpha"_s);
            if (!state->toolbox()->isMainToolboxOpen())
                state->toolbox()->toggleToolbox();
            QTest::qWait(300);
            checkShown(u"toolbox "_s + pane);
            if (smallest)
                saveArtifact(window, u"show-check-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u"-toolbox-"_s + pane);
        }
        // The talk button beside the group's name, with a terminal tab in the toolbox, at rest
        // and after a talk that could not connect, and one that found no microphone.
        PairedDaemon demoComputer;
        demoComputer.id = u"demo"_s;
        demoComputer.name = u"Demo"_s;
        demoComputer.host = u"127.0.0.1"_s;
        std::unique_ptr<MacLink> demo(demoLink(demoComputer, {}, std::vector<Prompt> {}));
        state->links().setRemoteLinks({demo.get()});
        QTRY_VERIFY(window->findChild<CommandCenterToolbarButton *>());
        checkShown(u"talk button"_s);
        for (const QString &cause : {u"No answer from the voice provider."_s, noMicrophoneSentence()}) {
            state->commandCenter()->setPhase(VoicePhase {VoicePhase::Failed {cause}});
            checkShown(u"talk failed: "_s + cause);
            if (smallest)
                saveArtifact(window, u"show-check-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u"-talk-failed"_s);
            auto *title = window->findChild<ui::ElidedLabel *>(u"SessionsTopRowTitle"_s);
            if (title && title->isVisible() && title->shownText().size() < std::min<qsizetype>(6, title->text().size()))
                m_found << u"talk failed: the group's name is cut to \""_s + title->shownText() + u"\""_s;
        }
        state->commandCenter()->setPhase(VoicePhase {});
        state->links().setRemoteLinks({});
        demo.reset();
        // A past conversation in the sessions column beside the toolbox.
        state->selection().setPreviewing(u"conv-refunds"_s);
        checkShown(u"a past conversation beside the toolbox"_s);
        if (smallest)
            saveArtifact(window, u"show-check-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + u"-conversation"_s);
        state->selection().setPreviewing(std::nullopt);
        state->toolbox()->toggleToolbox();

        const std::vector<std::pair<QString, std::function<void(bool)>>> sheets {
            {u"Add Computer"_s, [state](bool on) { state->presentation().setAddingComputer(on); }},
            {u"Pair a Phone"_s, [state](bool on) { state->presentation().setPairingPhone(on); }},
            {u"Published Links"_s, [state](bool on) { state->presentation().setShowingPublishedLinks(on); }},
            {u"Command Center Settings"_s, [state](bool on) { state->presentation().setCommandCenterSettingsOpen(on); }},
            {u"search palette"_s, [state](bool on) { state->presentation().setSearching(on); }},
            {u"shortcuts"_s, [state](bool on) { state->presentation().setShowingShortcuts(on); }}};
        for (const auto &[name, sheet] : sheets) {
            sheet(true);
            QTest::qWait(150);
            checkShown(name);
            sheet(false);
        }

        state->presentation().setShowsCommandCenter(true);
        QTest::qWait(150);
        checkShown(u"command center"_s);
        state->presentation().setShowsCommandCenter(false);

        state->shelfApp()->showShelf();
        QTest::qWait(300);
        checkShown(u"shelf panel"_s);
        state->shelf()->closePanel();

        // Every gallery section drawn whole, each as a picture of its own.
        state->presentation().toggleGallery();
        auto *gallery = window->findChild<ComponentGallery *>();
        QVERIFY(gallery);
        QTRY_VERIFY(gallery->isVisible() && gallery->column());
        ComponentSample::setReleasesOutOfView(false);
        ComponentSample::updateVisibility(gallery->scrollArea());
        QTest::qWait(200);
        checkShown(u"gallery"_s);
        // Each section whole, also at the smallest window, where the page scrolls sideways to
        // samples wider than its room.
        for (QWidget *section : gallery->column()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (section->isVisible() && section->height() > 0)
                m_found << showCheck(section, u"gallery section "_s + section->objectName());
        // No sample is laid out narrower than it needs.
        for (ComponentSample *sample : gallery->findChildren<ComponentSample *>())
            if (sample->isVisible() && sample->width() < sample->minimumSizeHint().width())
                m_found << u"gallery sample narrower than it needs: "_s + describeWidget(sample, window);
        ComponentSample::setReleasesOutOfView(true);
        state->presentation().toggleGallery();

        SettingsWindow settings(state);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        for (int i = 0; i < settings.tabs()->count(); ++i) {
            settings.tabs()->setCurrentIndex(i);
            QTest::qWait(40);
            m_found << showCheck(&settings, u"settings "_s + settings.tabs()->tabText(i));
        }

        // Tab from the composer of the session that asks: every stop named and on screen.
        settings.hide();
        state->selection().setSelection(u"beta"_s);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY(window->findChild<QWidget *>(u"composer-beta"_s));
        if (auto *composer = window->findChild<QWidget *>(u"composer-beta"_s); composer && composer->isVisible()) {
            QTest::mouseClick(composer, Qt::LeftButton, {}, QPoint(20, composer->height() / 2));
            m_found << tabWalk(window, u"Tab from a session"_s, 80);
        } else {
            m_found << u"Tab from a session: no composer to start from"_s;
        }

        report(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    }

    // Every window and tool open while the appearance switches, as View > Appearance switches
    // it, light to dark and back: each is checked right after each switch, without being shown
    // again. Its pictures go to the artefacts.
    void switchWithEverythingOpen()
    {
        m_found.clear();
        // A project with changes git sees, a plan and a canvas, so that each tool shows its words.
        const QString project = m_dir->path() + u"/web-shop"_s;
        QVERIFY(makeRefundProject(project));
        RunningApp running(m_dir->path());
        QJsonObject lead = standinSession(u"alpha"_s, u"working"_s, u"web-shop"_s);
        lead.insert(u"lastLine"_s, u"Refunds now go back to the card they came from."_s);
        lead.insert(u"cwd"_s, project);
        lead.insert(u"changes"_s, QJsonObject {{u"ahead"_s, 0}, {u"behind"_s, 0}, {u"commits"_s, 0}, {u"files"_s, 2}, {u"added"_s, 2}, {u"removed"_s, 1}});
        QVERIFY(running.start(QJsonArray {QJsonObject {{u"session"_s, lead}, {u"planFile"_s, project + u"/PLAN.md"_s}},
                                          standinSession(u"beta"_s, u"idle"_s, u"docs"_s)}));
        running.app()->setAppearance(Appearance::light);
        Application *state = running.state();
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state->selection().setSelection(u"alpha"_s);
        QTRY_VERIFY(state->selection().selectedSession() && state->selection().selectedSession()->plan && state->selection().selectedSession()->changes);

        const std::vector<std::pair<Tool, QString>> tools {
            {Tool::changes, u"Changes"_s}, {Tool::plan, u"Plan"_s}, {Tool::browser, u"Browser"_s}, {Tool::canvas, u"Canvas"_s}};
        for (const auto &[tool, name] : tools)
            state->toolbox()->showTool(tool);
        QTRY_VERIFY(state->toolbox()->isMainToolboxOpen());
        for (const auto &[tool, name] : tools) {
            state->toolbox()->showTool(tool);
            QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(tool));
        }
        running.app()->showSettings();
        SettingsWindow *settings = running.app()->settingsWindow();
        QVERIFY(settings && QTest::qWaitForWindowExposed(settings));
        // Every settings tab built and shown once before the switches.
        for (int i = 0; i < settings->tabs()->count(); ++i) {
            settings->tabs()->setCurrentIndex(i);
            QTest::qWait(40);
        }
        state->shelfApp()->showShelf();
        QTest::qWait(300);

        QAction *dark = running.menuItem(AppearanceSetting::menuLabel(Appearance::dark));
        QAction *light = running.menuItem(AppearanceSetting::menuLabel(Appearance::light));
        QVERIFY(dark && light);
        const auto switchAndCheck = [&](const QString &round) {
            for (auto [item, scheme] : {std::pair {dark, u"dark"_s}, std::pair {light, u"light"_s}}) {
                item->trigger();
                const QString state = round + u", switched to "_s + scheme;
                checkShown(state);
                QString file = state;
                file.replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"-"_s);
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible() && !qobject_cast<QMenu *>(w) && w->windowType() != Qt::ToolTip && w->width() > 0)
                        saveArtifact(w, u"switch-"_s + file.toLower() + u"-"_s + QString::fromLatin1(w->metaObject()->className()).section(u"::"_s, -1).toLower()
                                            + (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? u"-scale"_s + qEnvironmentVariable("QT_SCALE_FACTOR") : QString()));
            }
        };
        // Each tool in front of the toolbox and each settings tab shown while the appearance
        // switches under it.
        const int rounds = int(std::max<size_t>(tools.size(), size_t(settings->tabs()->count())));
        for (int i = 0; i < rounds; ++i) {
            const auto &[tool, name] = tools[size_t(i) % tools.size()];
            state->toolbox()->showTool(tool);
            QTRY_COMPARE(state->toolbox()->frontTool(), std::optional(tool));
            const int page = i % settings->tabs()->count();
            settings->tabs()->setCurrentIndex(page);
            QTest::qWait(300);
            switchAndCheck(name + u" tab and settings "_s + settings->tabs()->tabText(page));
        }
        // The command center and a sheet over the window, with the shelf's panel still open.
        state->shelfApp()->showShelf();
        state->presentation().setShowsCommandCenter(true);
        QTest::qWait(200);
        state->presentation().setShowingPublishedLinks(true);
        QTest::qWait(300);
        switchAndCheck(u"command center and Published Links"_s);
        state->presentation().setShowingPublishedLinks(false);
        state->presentation().setShowsCommandCenter(false);
        settings->hide();
        report(u"switch"_s);
    }

    // The states a switch used to leave behind, open while the appearance switches: a live talk
    // (the sidebar's dock), the typed thread with its composer, a browser tab with a typed
    // address, the command center's settings sheet, switched by the desktop's own setting as a
    // person on System appearance meets it; then the search palette with a session that waits
    // for an answer and one that is done, the first selected, switched by View > Appearance.
    // At the smallest window and maximised.
    void switchWithTheTalkAndItsNeighboursOpen_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("980x620") << false;
        QTest::newRow("maximised") << true;
    }
    void switchWithTheTalkAndItsNeighboursOpen()
    {
        QFETCH(bool, maximised);
        m_found.clear();
        // A project with a canvas board, to publish.
        const QString project = m_dir->path() + u"/web-shop"_s;
        QVERIFY(QDir().mkpath(project + u"/.quorvel/canvas"_s));
        {
            QFile board(project + u"/.quorvel/canvas/R1 A.html"_s);
            QVERIFY(board.open(QIODevice::WriteOnly));
            board.write("<!doctype html><title>A</title><meta name=\"board\" content=\"400x300\"><h1>A</h1>");
        }
        RunningApp running(m_dir->path());
        QJsonObject lead = standinSession(u"alpha"_s, u"working"_s, u"web-shop"_s);
        lead.insert(u"cwd"_s, project);
        QJsonObject asking = standinSession(u"beta"_s, u"waiting"_s, u"docs"_s);
        asking.insert(u"waitingFor"_s, u"answer"_s);
        asking.insert(u"title"_s, u"Search the docs for refunds"_s);
        QJsonObject done = standinSession(u"gamma"_s, u"waiting"_s, u"docs"_s);
        done.insert(u"title"_s, u"Search the changelog"_s);
        // A session at work in the background, whose row's word is long.
        QJsonObject behind = standinSession(u"delta"_s, u"working"_s, u"docs"_s);
        behind.insert(u"title"_s, u"Search the index for refunds"_s);
        behind.insert(u"background"_s, QJsonArray {QJsonObject {{u"kind"_s, u"shell"_s}, {u"command"_s, u"npm test"_s},
                                                                 {u"since"_s, u"2026-01-01T10:00:00.000Z"_s}}});
        const QJsonObject daemon {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"voice"_s, 1}, {u"talk"_s, 1}};
        QVERIFY(running.start(QJsonArray {lead, asking, done, behind}, std::nullopt,
                              {{u"daemon"_s, daemon}}));
        running.app()->setAppearance(Appearance::system);
        ui::EffectiveAppearance::instance().setDesktopScheme(ui::ColorScheme::light);
        Application *state = running.state();
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (maximised) {
            // Maximised on a full HD desktop (the offscreen screen is smaller than the window's
            // least size, so its own maximising says nothing).
            window->resize(QGuiApplication::primaryScreen()->availableSize().expandedTo(QSize(1920, 1080)));
            QTRY_VERIFY(window->width() >= 1920);
        } else {
            window->resize(980, 620);
            QTRY_COMPARE(window->size(), QSize(980, 620));
        }
        state->selection().setSelection(u"alpha"_s);
        const QString run = QString::fromLatin1(QTest::currentDataTag());
        // Beside a long word a row's title keeps its head: the title names the session.
        QTest::qWait(200);
        bool sawWord = false;
        for (SidebarRow *row : window->findChildren<SidebarRow *>()) {
            if (!row->isVisible() || row->drawnWord().isEmpty())
                continue;
            sawWord = sawWord || row->session().id == u"delta"_s;
            const QString title = row->session().title.value_or(row->session().name);
            const QString shown = row->shownTitle();
            if (shown != title && shown.size() < std::min<qsizetype>(title.size(), 9))
                m_found << run + u": a sidebar row's title gives way to its word: \""_s + shown + u"\" beside \""_s + row->drawnWord() + u"\""_s;
        }
        if (!sawWord)
            m_found << run + u": the row of the session in the background shows no word"_s;
        const auto switchAndCheck = [&](const QString &round, const std::function<void(ui::ColorScheme)> &to) {
            for (const auto scheme : {ui::ColorScheme::dark, ui::ColorScheme::light}) {
                to(scheme);
                QTRY_COMPARE(ui::EffectiveAppearance::current(), scheme);
                const QString name = run + u": "_s + round + (scheme == ui::ColorScheme::dark ? u", switched to dark"_s : u", switched to light"_s);
                checkShown(name);
                saveArtifact(window, u"switch-talk-"_s + QString(name).replace(QRegularExpression(u"[^A-Za-z0-9]+"_s), u"-"_s).toLower()
                                         + (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? u"-scale"_s + qEnvironmentVariable("QT_SCALE_FACTOR") : QString()));
            }
        };
        const auto byDesktop = [](ui::ColorScheme scheme) { ui::EffectiveAppearance::instance().setDesktopScheme(scheme); };

        state->commandCenter()->setPhase(VoicePhase {VoicePhaseKind::listening});
        QTRY_VERIFY(window->findChild<QWidget *>(u"talk-dock"_s) && window->findChild<QWidget *>(u"talk-dock"_s)->isVisible());
        state->toolbox()->showTool(Tool::browser);
        QTRY_VERIFY(window->findChild<QLineEdit *>() && state->toolbox()->isMainToolboxOpen());
        for (QLineEdit *field : window->findChildren<QLineEdit *>())
            if (field->accessibleName() == u"Address"_s && field->isVisible()) {
                QTest::mouseClick(field, Qt::LeftButton);
                QTest::keyClicks(field, u"localhost:3000/orders"_s);
            }
        state->presentation().setShowsCommandCenter(true);
        QTest::qWait(300);
        switchAndCheck(u"a talk, the typed thread and a browser tab"_s, byDesktop);
        state->presentation().setCommandCenterSettingsOpen(true);
        QTest::qWait(300);
        switchAndCheck(u"the command center's settings"_s, byDesktop);
        state->presentation().setCommandCenterSettingsOpen(false);
        state->presentation().setShowsCommandCenter(false);
        state->commandCenter()->setPhase(VoicePhase {});

        QAction *dark = running.menuItem(AppearanceSetting::menuLabel(Appearance::dark));
        QAction *light = running.menuItem(AppearanceSetting::menuLabel(Appearance::light));
        QVERIFY(dark && light);
        state->presentation().setSearching(true);
        QTest::qWait(200);
        QWidget *field = QApplication::focusWidget();
        if (field)
            QTest::keyClicks(field, u"search"_s);
        const auto byMenu = [&](ui::ColorScheme scheme) { (scheme == ui::ColorScheme::dark ? dark : light)->trigger(); };
        switchAndCheck(u"the search palette"_s, byMenu);
        state->presentation().setSearching(false);

        // The publishing popover of a published canvas, its Unpublish beside the link.
        state->toolbox()->showTool(Tool::canvas);
        PublishButton *publish = nullptr;
        const auto canvasPane = [window]() -> CanvasPane * {
            for (CanvasPane *p : window->findChildren<CanvasPane *>())
                if (p->isVisible())
                    return p;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(canvasPane() && (publish = canvasPane()->publishButton()) && publish->isEnabled(), 20000);
        QTest::mouseClick(publish, Qt::LeftButton);
        QTRY_VERIFY(publish->popover() && publish->popover()->isVisible());
        for (ui::CapsuleButton *b : publish->popover()->findChildren<ui::CapsuleButton *>())
            if (b->text() == u"Publish"_s && b->isVisible())
                QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(publish->popover() && publish->popover()->findChild<QPushButton *>(u"copy"_s)
                                     && publish->popover()->findChild<QPushButton *>(u"copy"_s)->isVisible(),
                                 10000);
        QTest::qWait(300);
        switchAndCheck(u"the publishing popover of a published canvas"_s, byMenu);
        report(u"switch-talk-"_s + run);
    }
};

QTEST_MAIN(TestShowCheckApp)
#include "test_show_check_app.moc"
