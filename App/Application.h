#pragma once

// Application: the composition root. It makes the stores, then the computers' links, the
// presentation, the command failures, the selection, the drafts, the live pages and the runtime,
// then the controllers in the order they depend on each other, each given exactly what it uses;
// then it wires what one part does when another changes. The windows, menus and adapters are handed
// the parts they read from here; nothing below reaches back up to it.
//
// Everything runs on the main thread.

#include "App/AppEnvironment.h"
#include "Features/Feed/Views/FeedCardMakers.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QNetworkAccessManager;
class QWidget;

namespace quorvel {

class BrowserController;
class BrowserHistory;
class ToolboxStore;
class CanvasController;
class ChangesController;
class CommandCenterController;
class CommandCenterHost;
class CommandFailures;
class CommentsController;
class ComputersController;
class Dictation;
class Drafts;
class GlobalHotKey;
class GroupOrderStore;
class KeyboardController;
class KeymapSettings;
class Links;
class LivePages;
class MacLink;
class MacNotifier;
class PlansController;
class PollTick;
class Presentation;
class PromptHistory;
class RecentFolderStore;
class Runtime;
class Selection;
class ShelfController;
class ShelfCoordinator;
class ShelfSettings;
class TerminalsController;
class ToolActions;
class ToolDropZones;
class ToolboxController;
class VoiceKeyHandover;
struct ProblemReport;
struct Session;

class Application final : public QObject {
    Q_OBJECT

public:
    using Environment = AppEnvironment;

    // Builds every store, part and controller; starts nothing.
    explicit Application(QObject *parent = nullptr);
    explicit Application(Environment environment, QObject *parent = nullptr);
    ~Application() override;

    const Environment &environment() const { return m_environment; }
    // Starts the watchers and the controllers' loops, then (outside tests) the local service.
    void start();

    // ---- the parts ----------------------------------------------------------------------------
    Links &links() const { return *m_links; }
    Presentation &presentation() const { return *m_presentation; }
    Selection &selection() const { return *m_selection; }
    Drafts &drafts() const { return *m_drafts; }
    CommandFailures &failures() const { return *m_failures; }
    LivePages &livePages() const { return *m_livePages; }
    Runtime &runtime() const { return *m_runtime; }
    // The cards features bring to the session feeds' rows (filled by `addFeedCards`); every
    // session pane's feed reads them through its host.
    FeedCardMakers &feedCards() { return m_feedCards; }
    const FeedCardMakers &feedCards() const { return m_feedCards; }

    // ---- the stores -----------------------------------------------------------------------------
    KeymapSettings *keymap() const { return m_keymap; }
    ShelfSettings *shelfSettings() const { return m_shelfSettings; }
    ShelfController *shelf() const { return m_shelf; }
    GlobalHotKey *shelfHotKey() const { return m_shelfHotKey; }
    GroupOrderStore *groupOrders() const { return m_groupOrders; }
    MacNotifier *notifier() const { return m_notifier; }
    ToolboxStore *browsers() const { return m_toolboxStore; }
    BrowserHistory *browserHistory() const { return m_browserHistory; }
    PromptHistory *promptHistory() const { return m_promptHistory; }
    RecentFolderStore *folders() const { return m_folders; }
    ToolDropZones *dropZones() const { return m_dropZones; }
    Dictation *dictation() const { return m_dictation; }
    CommandCenterController *commandCenter() const { return m_commandCenter; }
    VoiceKeyHandover *keyHandover() const { return m_keyHandover; }
    // The one timer of the watch loops that poll, once a watch period (App/PollTick.h).
    PollTick *pollTick() const { return m_pollTick; }
    // The one network manager of the application's requests (health probes, pairing).
    QNetworkAccessManager *network() const { return m_network; }

    // ---- the controllers ----------------------------------------------------------------------
    ToolActions &toolActions() const { return *m_toolActions; }
    ToolboxController *toolbox() const { return m_toolbox.get(); }
    CanvasController *canvases() const { return m_canvases.get(); }
    TerminalsController *terminals() const { return m_terminals.get(); }
    ChangesController *changes() const { return m_changes.get(); }
    PlansController *plans() const { return m_plans.get(); }
    BrowserController *browser() const { return m_browser.get(); }
    KeyboardController *keyboard() const { return m_keyboard.get(); }
    ComputersController *computers() const { return m_computers.get(); }
    ShelfCoordinator *shelfApp() const { return m_shelfApp.get(); }
    CommentsController *comments() const { return m_comments.get(); }

    // ---- the command center's wiring (App/Application_CommandCenter.cpp) ---------------------
    // The linked computers and the voice tools' folders for the controller.
    void wireCommandCenter();
    // Ends a live talk; at rest starts one when a key is in reach (or a demo computer is
    // linked), and otherwise opens the command center's settings.
    void toggleTalk();
    // The talk item's title for the command center's phase and key.
    QString talkTitle() const;
    // The component gallery's demo computer, linked to the command center while the gallery
    // holds it (its scripted conversation plays then); none otherwise.
    void setGalleryLink(MacLink *link);
    MacLink *galleryLink() const;

    // ---- diagnostics ----------------------------------------------------------------------------
    // The screen's name as a problem report gives it.
    QString currentScreenName() const;
    // The report of this moment: the incident (if any), the service's version, the screen.
    ProblemReport problemReport() const;
    // True while design mode holds its Escape-key filter.
    bool hasDesignEscape() const { return m_designEscape != nullptr; }

    // ---- the main window (App/Application_MainWindow.cpp) -------------------------------------
    // The main window: the first top-level whose object name starts with "main".
    static QWidget *mainWindow();
    // Shows, raises and activates the window, restoring it when minimised.
    static void bringForward(QWidget *window);
    // Shows, raises and activates the main window.
    static void showMainWindow();

    // A computer's sessions changed: its group orders, notices, the selection, design turns,
    // hand-overs and a live talk follow.
    void sessionsChanged(MacLink *link, const std::vector<Session> &previous);

private:
    void wireParts();
    void wireLocalLink(MacLink *link, MacLink *old);
    // A live, unpaused talk pauses when composer dictation takes the microphone.
    void pauseTalkForDictation();
    void updateDesignEscapeMonitor();

    Environment m_environment;
    QNetworkAccessManager *m_network = nullptr;
    KeymapSettings *m_keymap = nullptr;
    ShelfSettings *m_shelfSettings = nullptr;
    ShelfController *m_shelf = nullptr;
    GlobalHotKey *m_shelfHotKey = nullptr;
    ToolDropZones *m_dropZones = nullptr;
    Dictation *m_dictation = nullptr;
    CommandCenterController *m_commandCenter = nullptr;
    VoiceKeyHandover *m_keyHandover = nullptr;
    GroupOrderStore *m_groupOrders = nullptr;
    MacNotifier *m_notifier = nullptr;
    ToolboxStore *m_toolboxStore = nullptr;
    BrowserHistory *m_browserHistory = nullptr;
    PromptHistory *m_promptHistory = nullptr;
    RecentFolderStore *m_folders = nullptr;
    PollTick *m_pollTick = nullptr;
    Links *m_links = nullptr;
    Presentation *m_presentation = nullptr;
    CommandFailures *m_failures = nullptr;
    Selection *m_selection = nullptr;
    Drafts *m_drafts = nullptr;
    LivePages *m_livePages = nullptr;
    Runtime *m_runtime = nullptr;
    // The tool kinds' actions, which the toolbox reads and the kinds' controllers fill.
    std::unique_ptr<ToolActions> m_toolActions;
    FeedCardMakers m_feedCards;
    // The controllers, made in this order: each is handed only what is made before it (held by
    // tests/architecture), and goes in the reverse order.
    std::unique_ptr<ToolboxController> m_toolbox;
    std::unique_ptr<CanvasController> m_canvases;
    std::unique_ptr<TerminalsController> m_terminals;
    std::unique_ptr<ChangesController> m_changes;
    std::unique_ptr<PlansController> m_plans;
    std::unique_ptr<BrowserController> m_browser;
    std::unique_ptr<KeyboardController> m_keyboard;
    std::unique_ptr<ComputersController> m_computers;
    std::unique_ptr<ShelfCoordinator> m_shelfApp;
    std::unique_ptr<CommentsController> m_comments;
    // The controller's host, made at the first wiring and handed to it again at each one after.
    CommandCenterHost *m_commandCenterHost = nullptr;
    QPointer<MacLink> m_galleryLink;
    QObject *m_designEscape = nullptr;
};

} // namespace quorvel
