// Which canvas each working session of this computer draws on: a scan of its canvas folders on
// a worker thread when it starts working and whenever the kernel says one of them changed; the
// canvas a session drew on comes to the front when its turn ends; and whether some session
// designs on a canvas tab now.

#include "App/CanvasController.h"

#include "App/LinksWatch.h"
#include "App/ToolboxController.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Features/Canvas/Model/CanvasViewRules.h"
#include "Features/Canvas/Model/DesignedCanvas.h"
#include "Features/Composer/Model/SentPrompt.h"
#include "Features/System/Model/FolderWatch.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"

#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent>

#include <map>

namespace quorvel {

namespace {

const std::vector<ActivityEntry> &entriesOf(const MacLink *link, const QString &id)
{
    static const std::vector<ActivityEntry> none;
    if (link)
        if (const auto it = link->activity().find(id); it != link->activity().end())
            return it->second.entries;
    return none;
}

bool worksInForeground(const Session &s) { return s.status == SessionStatus::working && !s.hasBackgroundWork(); }

} // namespace

TurnKind CanvasController::designState(const Session &session) const
{
    return turnKind::of(entriesOf(m_links.shownLink(), session.id), session.plan && session.plan->planning, m_canvasesDrawnOn.count(session.id) > 0);
}

bool CanvasController::isDesigning(const Session &session) const
{
    if (!worksInForeground(session))
        return false;
    if (m_canvasesDrawnOn.count(session.id))
        return true;
    return DesignedCanvas::askedForCanvas(entriesOf(m_links.shownLink(), session.id));
}

bool CanvasController::isDesigningOn(const ToolTab &tab, const QString &group, const QString &folder) const
{
    if (demoDesigning())
        return true;
    MacLink *link = m_links.shownLink();
    if (!link)
        return false;
    const QString canvas = tab.id.value_or(Canvas::sharedId);
    for (const Session &s : link->sessions()) {
        if (groupKey(s) != group || !isDesigning(s))
            continue;
        if (const auto drawn = m_canvasesDrawnOn.find(s.id); drawn != m_canvasesDrawnOn.end()) {
            if (drawn->second == canvas)
                return true;
            continue;
        }
        const auto &entries = entriesOf(link, s.id);
        const auto asked = std::find_if(entries.rbegin(), entries.rend(), [](const ActivityEntry &e) { return e.kind == ActivityEntry::Kind::asked; });
        if (asked != entries.rend())
            if (const auto named = SentPrompt::parse(asked->text).canvas) {
                if (QDir::cleanPath(*named) == QDir::cleanPath(folder))
                    return true;
                continue;
            }
        const auto front = canvasTab(group);
        if (front && front->tool == tab.tool && front->id == tab.id)
            return true;
    }
    return false;
}

std::optional<QString> CanvasController::canvasRootPath(const QString &group) const
{
    if (const auto stored = m_toolboxStore.state(group).canvasFolder)
        return *stored;
    std::vector<Session> members;
    if (m_links.localLink())
        for (const Session &s : m_links.localLink()->sessions())
            if (groupKey(s) == group)
                members.push_back(s);
    if (members.empty())
        return std::nullopt;
    std::stable_sort(members.begin(), members.end(), [](const Session &a, const Session &b) { return a.createdAt < b.createdAt; });
    QStringList folders;
    for (const Session &s : members)
        folders << s.cwd;
    return Canvas::rootFolder(folders);
}

std::optional<DesignedCanvas::Check> CanvasController::designCheck(const Session &session) const
{
    const QString group = groupKey(session);
    const auto base = canvasRootPath(group);
    if (!base)
        return std::nullopt;
    QStringList known;
    for (const ToolTab &tab : m_toolboxStore.state(group).layout().allTabs())
        if (const auto id = tab.canvasId())
            known << *id;
    return DesignedCanvas::Check {session.id, group, *base, known, session.statusSince};
}

std::vector<DesignedCanvas::Check> CanvasController::designChecks(const std::vector<Session> &sessions) const
{
    // A group's root and known canvases are the same for each of its sessions: worked out
    // once a pass, not once a session (each looks through every session of this computer).
    std::vector<DesignedCanvas::Check> checks;
    std::map<QString, std::optional<DesignedCanvas::Check>> byGroup;
    for (const Session &s : sessions) {
        auto found = byGroup.find(groupKey(s));
        if (found == byGroup.end())
            found = byGroup.emplace(groupKey(s), designCheck(s)).first;
        if (!found->second)
            continue;
        DesignedCanvas::Check check = *found->second;
        check.session = s.id;
        check.since = s.statusSince;
        checks.push_back(std::move(check));
    }
    return checks;
}

void CanvasController::designedCanvases(std::vector<DesignedCanvas::Check> checks, std::function<void(DesignedCanvas::Scan)> done)
{
    if (checks.empty()) {
        done({});
        return;
    }
    auto *watcher = new QFutureWatcher<DesignedCanvas::Scan>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&DesignedCanvas::scan, std::move(checks)));
}

QStringList CanvasController::designWatchedFolders() const
{
    return m_designFolders ? m_designFolders->folders() : QStringList();
}

void CanvasController::startDesignWatcher()
{
    delete m_designWatch;
    delete m_designFolders;
    m_designScanned.reset();
    m_designFolders = new FolderWatch(this);
    connect(m_designFolders, &FolderWatch::changed, this, [this] {
        m_designFoldersChanged = true;
        passDesignWatch();
    });
    // The working sessions and their groups' canvas roots and tabs; the folders' own changes.
    m_designWatch = new LinksWatch(&m_links, [this] { passDesignWatch(); }, this);
    m_designWatch->alsoWatch(&m_toolboxStore, &ToolboxStore::statesChanged);
}

void CanvasController::passDesignWatch()
{
    // Never two scans at once: a pass asked for meanwhile runs when the scan is back.
    if (m_designScanning) {
        m_designAgain = true;
        return;
    }
    std::vector<Session> working;
    if (m_links.localLink())
        for (const Session &s : m_links.localLink()->sessions())
            if (s.status == SessionStatus::working && s.agent != AgentKind::shell())
                working.push_back(s);
    std::vector<DesignedCanvas::Check> checks = designChecks(working);
    // Nothing new to look at: the same turns over the same folders, none of which changed.
    if (m_designScanned == checks && !m_designFoldersChanged)
        return;
    m_designScanned = checks;
    m_designFoldersChanged = false;
    m_designScanning = true;
    QPointer<CanvasController> self(this);
    designedCanvases(std::move(checks), [self](DesignedCanvas::Scan scan) {
        if (!self)
            return;
        self->m_designScanning = false;
        self->setCanvasesDrawnOn(scan.drawn);
        if (self->m_designFolders)
            self->m_designFolders->setFolders(scan.folders);
        if (std::exchange(self->m_designAgain, false))
            self->passDesignWatch();
    });
}

void CanvasController::noteFinishedDesignTurns(const std::vector<Session> &previous, const std::vector<Session> &current)
{
    // Each as it was while working: its scan looks for boards since that turn began.
    const std::vector<Session> ended = DesignedCanvas::stoppedWorking(previous, current);
    if (ended.empty())
        return;
    // The watcher may forget a session before this scan is back; what it knew now still counts.
    const std::map<QString, QString> known = m_canvasesDrawnOn;
    QPointer<CanvasController> self(this);
    designedCanvases(designChecks(ended), [self, ended, known](DesignedCanvas::Scan scan) {
        if (!self)
            return;
        const std::map<QString, QString> &drawn = scan.drawn;
        for (const Session &s : ended) {
            const auto scanned = drawn.find(s.id);
            const auto remembered = known.find(s.id);
            if (scanned != drawn.end())
                self->showCanvas(scanned->second, groupKey(s));
            else if (remembered != known.end())
                self->showCanvas(remembered->second, groupKey(s));
        }
    });
}

void CanvasController::showCanvas(const QString &canvasId, const QString &group)
{
    const ToolTab tab {Tool::canvas, canvasId == Canvas::sharedId ? std::nullopt : std::optional(canvasId)};
    m_toolboxStore.show(tab, group);
    m_toolbox.reveal(tab, group);
}

} // namespace quorvel

namespace quorvel {

QString CanvasController::designCanvasBlockFor(const QString &group, bool startsNewCanvas, const QString &chipName,
                                               const std::optional<ToolTab> &on)
{
    // A new design goes on a blank canvas: the group's own while it has no boards yet. A
    // paired computer names its new canvases only once asked: the design goes to the group's
    // canvas there, which is on screen now.
    const bool newCanvas = startsNewCanvas && !remoteCanvasLink(group);
    std::optional<ToolTab> tab = newCanvas ? showBlankCanvas(group) : on ? on : canvasTab(group);
    if (!tab)
        tab = ToolTab {Tool::canvas, std::nullopt};
    // The design is drawn where the person sees it.
    if (!newCanvas)
        showCanvas(tab->id.value_or(Canvas::sharedId), group);
    canvasRoot(group);
    const auto folder = canvasFolder(*tab, group);
    if (!folder)
        return QString();
    ensureCanvasFolder(*folder, group);
    return designCanvasBlock(*folder, nextRevision(canvasBoards(group, *tab)), chipName);
}

} // namespace quorvel
