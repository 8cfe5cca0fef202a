#pragma once

// The application side of canvases: each canvas tab's live page (kept with every tab's in
// App/LivePages.h) and what its page reports (zoom, boards, names, marks, busy), the annotation tools and ink, the design watcher
// that learns which canvas each working session draws on, design mode's session and element
// pick, revisions moved between canvases, building a design in a session, and the group's
// canvases on disk (their folders, names and the next one) with what the toolbox asks of the
// canvas kind (App/ToolActions.h). Owned by the composition root, which hands it the parts,
// stores and the toolbox it reads; what it asks of the comments is a signal the root connects.

#include "App/Links.h"
#include "App/Runtime.h"
#include "App/ToolActions.h"
#include "Features/Canvas/Model/CanvasAnnotate.h"
#include "Features/Canvas/Model/DesignedCanvas.h"
#include "Features/Session/Model/TurnKind.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/Observation.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QMenu;
class QWidget;

namespace quorvel {

class BrowserPage;
class ToolboxStore;
class CanvasPage;
class Drafts;
class FolderWatch;
class LinksWatch;
class LivePages;
class MacLink;
class PluginBridge;
class Presentation;
class Selection;
class ToolboxController;
struct CanvasBoard;
struct CanvasCommand;
struct CanvasEvent;
struct CanvasRef;
struct PublishedLink;

class CanvasController final : public QObject {
    Q_OBJECT

public:
    using TaskHandle = Runtime::TaskHandle;

    CanvasController(Links &links, Selection &selection, Presentation &presentation, Drafts &drafts, LivePages &livePages,
                     ToolboxStore &browsers, ToolboxController &toolbox);

    // What the toolbox does with the canvas kind: show the group's canvas (or add one), add a
    // canvas, and move one between groups with its folder.
    ToolKindActions toolActions();

    // ---- the group's canvases on disk (App/CanvasController_Folders.cpp) ----------------------
    // A canvas of the group that no tab shows.
    struct ClosedCanvas {
        ToolTab tab;
        QString name;
        int boards = 0;
        bool operator==(const ClosedCanvas &) const = default;
    };
    // The folder the group's canvases live in, remembered once worked out.
    QString canvasRoot(const QString &group);
    // The shared canvas's folder is the root; a canvas with an id has root/group/id.
    std::optional<QString> canvasFolder(const ToolTab &tab, const QString &group) const;
    QString canvasName(const QString &group, const ToolTab &tab) const;
    // The group's next canvas folder and a tab for it; none when the folder cannot be made.
    // A paired computer's group gets none at once: its service lists the group's canvases
    // first, then the tab arrives and is revealed (or `toolProblem` says why not).
    std::optional<ToolTab> addCanvas(const QString &group, const std::optional<BoxRef> &box = std::nullopt);
    std::vector<ClosedCanvas> closedCanvases(const QString &group) const;
    // A canvas to design on, brought forward: the group's canvas while its folder has no
    // boards yet, else a new one; none when no canvas could be made.
    std::optional<ToolTab> showBlankCanvas(const QString &group);

    const std::set<QString> &canvasBusy() const { return m_canvasBusy; }
    void setCanvasBusy(const std::set<QString> &value) { setIfChanged(m_canvasBusy, value, this, &CanvasController::canvasBusyChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCanvasBusy(F &&f) { std::forward<F>(f)(m_canvasBusy); Q_EMIT canvasBusyChanged(); }
    const std::map<QString, int> &canvasBoardCounts() const { return m_canvasBoardCounts; }
    void setCanvasBoardCounts(const std::map<QString, int> &value) { setIfChanged(m_canvasBoardCounts, value, this, &CanvasController::canvasBoardCountsChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCanvasBoardCounts(F &&f) { std::forward<F>(f)(m_canvasBoardCounts); Q_EMIT canvasBoardCountsChanged(); }
    const std::map<QString, QString> &canvasNames() const { return m_canvasNames; }
    void setCanvasNames(const std::map<QString, QString> &value) { setIfChanged(m_canvasNames, value, this, &CanvasController::canvasNamesChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCanvasNames(F &&f) { std::forward<F>(f)(m_canvasNames); Q_EMIT canvasNamesChanged(); }
    const std::map<QString, std::vector<CanvasAnnotate::Mark>> &canvasMarks() const { return m_canvasMarks; }
    void setCanvasMarks(const std::map<QString, std::vector<CanvasAnnotate::Mark>> &value) { setIfChanged(m_canvasMarks, value, this, &CanvasController::canvasMarksChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCanvasMarks(F &&f) { std::forward<F>(f)(m_canvasMarks); Q_EMIT canvasMarksChanged(); }
    const std::map<QString, CanvasAnnotate::Tool> &annotateTools() const { return m_annotateTools; }
    void setAnnotateTools(const std::map<QString, CanvasAnnotate::Tool> &value) { setIfChanged(m_annotateTools, value, this, &CanvasController::annotateToolsChanged); }
    // Changed in place: always notifies.
    template <class F> void changeAnnotateTools(F &&f) { std::forward<F>(f)(m_annotateTools); Q_EMIT annotateToolsChanged(); }
    CanvasAnnotate::Ink annotateInk() const { return m_annotateInk; }
    void setAnnotateInk(CanvasAnnotate::Ink value) { setIfChanged(m_annotateInk, value, this, &CanvasController::annotateInkChanged); }
    const std::map<QString, double> &canvasZoomShown() const { return m_canvasZoomShown; }
    void setCanvasZoomShown(const std::map<QString, double> &value) { setIfChanged(m_canvasZoomShown, value, this, &CanvasController::canvasZoomShownChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCanvasZoomShown(F &&f) { std::forward<F>(f)(m_canvasZoomShown); Q_EMIT canvasZoomShownChanged(); }
    const std::map<QString, QString> &canvasesDrawnOn() const { return m_canvasesDrawnOn; }
    void setCanvasesDrawnOn(const std::map<QString, QString> &value) { setIfChanged(m_canvasesDrawnOn, value, this, &CanvasController::canvasesDrawnOnChanged); }
    // Changed in place: always notifies.
    template <class F> void changeCanvasesDrawnOn(F &&f) { std::forward<F>(f)(m_canvasesDrawnOn); Q_EMIT canvasesDrawnOnChanged(); }

    // "Planning", "Designing" or "Building" for a working session of the shown computer without
    // background work, read from its turn as the panes and the sidebar read it; none otherwise.
    std::optional<QString> designWord(const Session &session) const;

    // ---- canvas moves, revisions and building (App/CanvasController_Moves.cpp, _Revisions, _Build)
    // A session of the group draws on this canvas now: its entry in `canvasesDrawnOn` names
    // the tab's canvas id ("shared" for the tab without id).
    bool isCanvasDesignedOn(const QString &group, const ToolTab &tab) const;
    // A session of the group on the shown computer is in a design turn on this canvas: one
    // whose drawn canvas is known counts for that canvas only, any other for every canvas.
    bool isDrawingOn(const QString &group, const ToolTab &tab) const;

    // ---- design state of sessions (App/CanvasController_DesignWatcher.cpp)
    TurnKind designState(const Session &session) const;
    // Working in the foreground on a canvas: drawn on this turn, or asked for a canvas.
    bool isDesigning(const Session &session) const;
    // Some session of the group draws on this canvas tab now (always, under the demo switch).
    bool isDesigningOn(const ToolTab &tab, const QString &group, const QString &folder) const;
    // The group's canvas root as stored, else from this computer's sessions; remembers nothing.
    std::optional<QString> canvasRootPath(const QString &group) const;
    std::optional<DesignedCanvas::Check> designCheck(const Session &session) const;
    // The checks of the sessions' canvases: a group's root and known canvases worked out once.
    std::vector<DesignedCanvas::Check> designChecks(const std::vector<Session> &sessions) const;
    // Scans the checks' canvases on a worker thread; `done` gets session id to canvas id and
    // the folders looked in.
    void designedCanvases(std::vector<DesignedCanvas::Check> checks, std::function<void(DesignedCanvas::Scan)> done);
    // Brings the canvas to the front of the group's toolbox, its tool window too.
    void showCanvas(const QString &canvasId, const QString &group);
    // The folders the design watcher watches for this computer's working sessions.
    QStringList designWatchedFolders() const;
    // The design-canvas block of a design request sent to the group: a new canvas, or the
    // canvas `on` (the group's canvas when none is given) brought to the front, under the
    // chip's name.
    QString designCanvasBlockFor(const QString &group, bool startsNewCanvas, const QString &chipName,
                                 const std::optional<ToolTab> &on);
    // The canvas ids of the group's canvas tabs and of its canvas folders on disk.
    QStringList usedCanvasIds(const QString &group);
    // After a canvas moved: its share link, if any, follows it to the new folder.
    void followPublishedLink(const QString &oldFolder, const QString &to, const ToolTab &tab);
    // The canvas kind's half of a move between groups (its folder follows the tab).
    ToolKindActions::Move::Result carryCanvas(const ToolTab &tab, const QString &from, const QString &to, bool copy);

    // A canvas a revision can go to; no tab id is the group's own canvas.
    struct RevisionDestination {
        QString group;
        ToolTab tab;
        bool operator==(const RevisionDestination &) const = default;
    };
    struct DestinationEntry {
        RevisionDestination destination;
        QString title;
        bool operator==(const DestinationEntry &) const = default;
    };
    struct DestinationSection {
        std::optional<QString> title;
        std::vector<DestinationEntry> entries;
        bool operator==(const DestinationSection &) const = default;
    };
    std::vector<DestinationSection> revisionDestinations(const RevisionDestination &from);
    std::vector<DestinationEntry> canvasDestinations(const QString &group);
    // Moves or copies revision n; no destination makes a new canvas in the source's group.
    void moveRevision(int n, const QString &group, const ToolTab &tab, const std::optional<RevisionDestination> &to, bool copy);
    // The revision menu, or none when no board carries the revision. Its items hold the state weakly.
    QMenu *revisionMenu(int n, const QString &group, const ToolTab &tab, QWidget *parent = nullptr);
    void showRevisionMenu(int n, const QString &group, const ToolTab &tab);
    // Asks, then sends the revision's boards to the Trash and moves the later ones down.
    void confirmDeleteRevision(int n, const QString &group, const ToolTab &tab);

    // The group's design session unless it is a shell or gone.
    std::optional<Session> canvasBuildSession(const QString &group) const;
    void buildCanvas(const ToolTab &tab, const QString &group);
    void buildCanvasInNewSession(const ToolTab &tab, const QString &group);
    void continueCanvasInNewSession(const ToolTab &tab, const QString &group);

    // ---- design mode (App/CanvasController_Design.cpp) ----------------------------------------------------
    // Design mode: the shown computer's session that takes the group's
    // design work; the pick of an element on a page, which goes with its picture to that
    // session's composer and ends design mode for the group.
    std::optional<Session> designSession(const QString &group) const;
    QCoro::Task<> pickDesignElement(QPointer<BrowserPage> page, QString group);

    // ---- canvas pages, their events and annotation (App/CanvasController.cpp) ----------------------
    // How long a canvas page may take to frame a board for its picture; tests shorten it.
    struct CanvasTimings {
        std::chrono::milliseconds frameAnswer {3000};
    };
    CanvasTimings canvasTimings;
    // The canvas tab the group shows: the front one, else the layout's first; none without one.
    std::optional<ToolTab> canvasTab(const QString &group) const;
    // The group's canvas tab that shows this folder; none when no tab of the group does.
    std::optional<ToolTab> canvasTabShowing(const QString &group, const QString &folder) const;
    // Makes the folder of a canvas when the project that holds the root is on this computer,
    // and keeps the canvases out of its git. False only when the project is on this disk and
    // the folder could not be made there.
    bool ensureCanvasFolder(const QString &folder, const QString &group);
    // The tab's live page, served from the tab's canvas folder; made and loaded on first use,
    // kept until its key is forgotten.
    CanvasPage *canvasPage(const QString &group, const ToolTab &tab);
    // The paired computer that holds the group's canvases, when the shown computer is not this
    // one: its boards come through its service, and nothing is made on this disk.
    MacLink *remoteCanvasLink(const QString &group) const;
    // Where the tab's canvas lies on that computer: the common folder of the group's sessions.
    CanvasRef remoteCanvasRef(const QString &group, const ToolTab &tab) const;
    // A new canvas of a paired computer's group: the id after those its service lists and the
    // group's tabs hold; the tab then lands (in the box, when given) and is revealed.
    void addRemoteCanvas(MacLink *link, const QString &group, const std::optional<BoxRef> &box);
    // The tab's boards: a paired computer's as its service last listed them (none before),
    // this computer's from the folder.
    std::vector<CanvasBoard> canvasBoards(const QString &group, const ToolTab &tab);
    PluginBridge *canvasBridge(const QString &group, const ToolTab &tab);
    // Sends to the page of the group's canvas tab (the shared canvas without one); no wait.
    void sendToCanvas(const CanvasCommand &command, const QString &group);
    std::vector<CanvasAnnotate::Mark> canvasMarks(const QString &group) const;
    // The computer's link and the share link published from the tab's canvas folder, if any.
    std::optional<std::pair<MacLink *, PublishedLink>> canvasPublishedLink(const QString &group, const ToolTab &tab) const;
    bool isKeyCanvas(const QString &group) const;
    void forgetCanvasPage(const QString &group, const ToolTab &tab);
    void handleCanvasEvent(const CanvasEvent &event, const QString &group, const ToolTab &tab);
    // Annotation is on: the group is the design group and its front tab is a canvas.
    bool isCanvasFront(const QString &group) const;
    CanvasAnnotate::Tool annotateTool(const QString &group) const;
    void setAnnotateTool(CanvasAnnotate::Tool tool, const QString &group);
    QCoro::Task<> syncAnnotateTool(QString group);
    void markSent(const std::vector<QString> &ids, const QString &group);
    // The PNG of one board framed in the shown canvas view; none when it cannot be had.
    QCoro::Task<std::optional<QByteArray>> boardPicture(QString group, QString file);
    // The marks of the group's canvas with these ids, in their order.
    std::vector<CanvasAnnotate::Mark> canvasMarks(const QString &group, const QStringList &ids) const;
    // The canvas-annotations block of those marks for a session's prompt: each marked board's
    // picture uploaded to the session's computer, the marked elements' lines read from the boards.
    QCoro::Task<QString> annotationsBlock(QString group, QString sessionId, QPointer<MacLink> link, QStringList ids);

    // ---- canvas building beside plans (App/CanvasController_Build.cpp) --------------------------
    // Brings the group's canvas to the front, making one when the group has none.
    void showOrAddCanvas(const QString &group);
    // The design-canvas block for the group's canvas: its folder, next revision and name.
    QString groupCanvasBlock(const QString &group);
    // A new session like the given one (same computer, folder, agent, group), selected and
    // given the prompt once the service made it; `done` learns whether it was made.
    void startCanvasBuild(const Session &session, MacLink *link, const QString &prompt, std::function<void(bool)> done = {});

    // ---- the design watcher (App/CanvasController_DesignWatcher.cpp) -------------------------
    // Start-up starts it: it keeps `canvasesDrawnOn`, scanning this computer's working sessions'
    // canvas folders when they start working and whenever the kernel says one of those folders
    // changed; with no session working it watches nothing. A restart replaces the last.
    void startDesignWatcher();
    // The sessions that stopped working between the two lists bring the canvas they drew on forward.
    void noteFinishedDesignTurns(const std::vector<Session> &previous, const std::vector<Session> &current);

Q_SIGNALS:
    void canvasBusyChanged();
    void canvasBoardCountsChanged();
    void canvasNamesChanged();
    void canvasMarksChanged();
    void annotateToolsChanged();
    void annotateInkChanged();
    void canvasZoomShownChanged();
    void canvasesDrawnOnChanged();
    // A canvas page asked for the menu of a revision of its boards.
    void canvasRevisionMenuAsked(int revision, const QString &group, const ToolTab &tab);
    // A canvas page asked to open a comment thread of its published link (the root shows it).
    void commentThreadAsked(const QString &thread, const QString &token, MacLink *link);

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    Drafts &m_drafts;
    LivePages &m_livePages;
    ToolboxStore &m_toolboxStore;
    ToolboxController &m_toolbox;
    std::set<QString> m_canvasBusy;
    std::map<QString, int> m_canvasBoardCounts;
    std::map<QString, QString> m_canvasNames;
    std::map<QString, std::vector<CanvasAnnotate::Mark>> m_canvasMarks;
    std::map<QString, CanvasAnnotate::Tool> m_annotateTools;
    CanvasAnnotate::Ink m_annotateInk = CanvasAnnotate::Ink::red;
    std::map<QString, double> m_canvasZoomShown;
    std::map<QString, QString> m_canvasesDrawnOn;

    // The design watcher: what sends it a pass, the folders it watches, the checks of its last
    // scan, whether a scan is under way and whether another pass came meanwhile.
    void passDesignWatch();
    LinksWatch *m_designWatch = nullptr;
    FolderWatch *m_designFolders = nullptr;
    std::optional<std::vector<DesignedCanvas::Check>> m_designScanned;
    bool m_designFoldersChanged = false;
    bool m_designScanning = false;
    bool m_designAgain = false;
};

} // namespace quorvel
