// The canvas-folder bookkeeping that tab moves share with revisions: which canvases are drawn
// on, the ids a group's canvases use, and a moved canvas's share link following it.

#include "App/CanvasController.h"

#include "App/ToolActions.h"
#include "App/ToolboxController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasFiles.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>


namespace quorvel {

namespace {
// The folder that holds ".quorvel": the canvas root without its last two components.
QString projectOfRoot(const QString &root)
{
    return QFileInfo(QFileInfo(root).path()).path();
}

} // namespace

bool CanvasController::isCanvasDesignedOn(const QString &group, const ToolTab &tab) const
{
    const auto canvas = tab.canvasId();
    if (!canvas)
        return false;
    for (const auto &[sessionId, drawnOn] : m_canvasesDrawnOn) {
        if (drawnOn != *canvas)
            continue;
        MacLink *link = m_links.linkForSession(sessionId);
        if (!link)
            link = m_links.shownLink();
        if (const auto s = link ? link->session(sessionId) : std::nullopt; s && groupKey(*s) == group)
            return true;
    }
    return false;
}

bool CanvasController::isDrawingOn(const QString &group, const ToolTab &tab) const
{
    const QString canvas = tab.canvasId().value_or(Canvas::sharedId);
    MacLink *link = m_links.shownLink();
    if (!link)
        return false;
    for (const Session &s : link->sessions()) {
        if (groupKey(s) != group || !isDesigning(s))
            continue;
        const auto drawn = m_canvasesDrawnOn.find(s.id);
        if (drawn == m_canvasesDrawnOn.end() || drawn->second == canvas)
            return true;
    }
    return false;
}

QStringList CanvasController::usedCanvasIds(const QString &group)
{
    QStringList ids;
    for (const ToolTab &t : m_toolboxStore.state(group).layout().allTabs())
        if (t.tool == Tool::canvas && t.id)
            ids << *t.id;
    ids << Canvas::canvasIds(canvasRoot(group) + QLatin1Char('/') + Canvas::groupFolderName(group));
    ids.removeDuplicates();
    return ids;
}

// The canvas kind's half of a move between groups: a canvas of this computer takes the target
// group's next number and its folder follows (moved, or copied for a copy); a paired computer's
// canvases stay where they are.
ToolKindActions::Move::Result CanvasController::carryCanvas(const ToolTab &tab, const QString &from, const QString &to, bool copy)
{
    using Carried = ToolKindActions::Move::Result;
    // A paired computer's canvas folders are on its disk, and its service moves none.
    MacLink *remote = remoteCanvasLink(from);
    if (!remote)
        remote = remoteCanvasLink(to);
    if (remote)
        return Carried {std::nullopt, QStringLiteral("The canvas could not be moved: its folder is on ") + remote->daemon().name
                                          + QStringLiteral(", and only a canvas on this computer can be moved.")};
    const QString fromRoot = canvasRoot(from);
    const auto oldFolder = canvasFolder(tab, from);
    const ToolTab arriving = ToolTab {Tool::canvas, Canvas::nextId(usedCanvasIds(to))};
    const QString root = canvasRoot(to);
    const auto newFolder = canvasFolder(arriving, to);
    const auto fail = [](const QString &why) {
        return Carried {std::nullopt, QStringLiteral("The canvas could not be moved: ") + why};
    };
    if (!newFolder || !Canvas::number(*arriving.id))
        return fail(QStringLiteral("the group has no canvas number left."));
    if (!oldFolder || !Canvas::isInside(fromRoot, *oldFolder))
        return fail(QStringLiteral("its folder lies outside the canvas folder."));
    if (!QDir().mkpath(QFileInfo(*newFolder).path()))
        return fail(QStringLiteral("could not make ") + QFileInfo(*newFolder).path());
    // Checked again once the parent exists: a link made meanwhile must not lead out.
    if (!Canvas::isInside(root, *newFolder))
        return fail(QStringLiteral("its new folder would lie outside the canvas folder."));
    QString why;
    const bool there = QFileInfo::exists(*oldFolder) || QFileInfo(*oldFolder).isSymLink();
    const bool done = there ? (copy ? CanvasFiles::copy(*oldFolder, *newFolder, &why) : CanvasFiles::move(*oldFolder, *newFolder, &why))
                            : QDir().mkpath(*newFolder);
    if (!done)
        return fail(why.isEmpty() ? QStringLiteral("could not make ") + *newFolder : why);
    Canvas::keepOutOfGit(projectOfRoot(root));
    if (copy)
        m_toolboxStore.show(arriving, to);
    else
        m_toolboxStore.transfer(tab, from, to, arriving);
    return Carried {arriving, QString(), copy};
}

void CanvasController::followPublishedLink(const QString &oldFolder, const QString &to, const ToolTab &tab)
{
    MacLink *local = m_links.localLink();
    if (!local || !local->client<MacPublishing>())
        return;
    const auto published = local->client<MacPublishing>()->link(oldFolder);
    if (!published)
        return;
    const QString cwd = projectOfRoot(canvasRoot(to));
    QPointer<CanvasController> self(this);
    QFuture<FeatureResult<MacPublishing::Links>> asked =
        local->client<MacPublishing>()->publishCanvas(cwd, to, tab.canvasId(), published->scope, std::nullopt, false, published->token);
    asked.then(this, [self](const FeatureResult<MacPublishing::Links> &result) {
        if (self && !result.ok())
            self->m_toolbox.setToolMoveProblem(QStringLiteral("The canvas moved, but its published link did not follow: ") + result.sentence());
    });
}

} // namespace quorvel
