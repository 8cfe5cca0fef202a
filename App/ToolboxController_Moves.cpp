// Moving and copying tool tabs between groups, with a canvas's folder following its tab.

#include "App/ToolboxController.h"

#include "App/LivePages.h"
#include "App/Selection.h"
#include "App/CanvasController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasFiles.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>


namespace quorvel {

namespace {

bool holdsTab(const std::vector<ToolTab> &tabs, const ToolTab &tab)
{
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

// The folder that holds ".quorvel": the canvas root without its last two components.
QString projectOfRoot(const QString &root)
{
    return QFileInfo(QFileInfo(root).path()).path();
}

} // namespace

std::optional<QString> ToolboxController::moveRefusal(const ToolTab &tab, const QString &from) const
{
    return toolMoves::refusal(tab, tab.tool == Tool::canvas && m_canvases.isDrawingOn(from, tab));
}

bool ToolboxController::moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy)
{
    if (from == to)
        return false;
    if (!holdsTab(m_browsers.state(from).layout().allTabs(), tab))
        return false;
    if (const auto refusal = moveRefusal(tab, from)) {
        setToolMoveProblem(refusal);
        return false;
    }
    ToolTab arriving = tab;
    std::optional<QString> oldFolder;
    if (tab.tool == Tool::browser) {
        // Its own id unless the destination holds a tab of that id already (the sidebar and the
        // stored view settings know a browser tab by it).
        arriving = toolMoves::arriving(tab, m_browsers.state(to).layout());
        if (copy) {
            m_browsers.show(arriving, to);
            if (holdsTab(m_browsers.state(to).layout().allTabs(), arriving)) {
                m_browsers.setURL(m_browsers.url(tab.id, from), arriving.id, to);
                const BrowserScheme look = m_browsers.scheme(tab.id, from);
                if (look != BrowserScheme::system)
                    m_browsers.setScheme(look, arriving.id, to);
            }
        } else {
            // The same page object, with its document and history, under the new key.
            const QString oldKey = toolMoves::pageKey(from, tab);
            if (const auto it = m_livePages.pages.find(oldKey); it != m_livePages.pages.end()) {
                QPointer<QObject> page = it->second;
                m_livePages.pages.erase(it);
                m_livePages.pages[toolMoves::pageKey(to, arriving)] = page;
                emit m_livePages.livePagesChanged();
            }
            m_browsers.transfer(tab, from, to, arriving);
        }
    } else if (tab.tool == Tool::canvas) {
        // A paired computer's canvas folders are on its disk, and its service moves none.
        MacLink *remote = m_canvases.remoteCanvasLink(from);
        if (!remote)
            remote = m_canvases.remoteCanvasLink(to);
        if (remote) {
            setToolMoveProblem(QStringLiteral("The canvas could not be moved: its folder is on ") + remote->daemon().name
                               + QStringLiteral(", and only a canvas on this computer can be moved."));
            return false;
        }
        const QString fromRoot = canvasRoot(from);
        oldFolder = canvasFolder(tab, from);
        arriving = ToolTab {Tool::canvas, Canvas::nextId(m_canvases.usedCanvasIds(to))};
        const QString root = canvasRoot(to);
        const auto newFolder = canvasFolder(arriving, to);
        const auto fail = [this](const QString &why) {
            setToolMoveProblem(QStringLiteral("The canvas could not be moved: ") + why);
            return false;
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
            m_browsers.show(arriving, to);
        else
            m_browsers.transfer(tab, from, to, arriving);
    }
    if (!copy || tab.tool != Tool::canvas) {
        // Shown last in the target's main toolbox, in front of its active box.
        const ToolboxLayout target = m_browsers.state(to).layout();
        if (const auto active = target.activeRef()) {
            const ToolBox *box = target.box(*active);
            m_browsers.drop(arriving, ToolDropTarget::strip(*active, box ? qsizetype(box->tabs.size()) : 0), to, QString());
        }
    }
    if (!copy && tab.tool == Tool::canvas) {
        m_canvases.forgetCanvasPage(toolMoves::pageKey(from, tab));
        m_canvases.followPublishedLink(*oldFolder, to, arriving);
    }
    if (!copy && m_browsers.state(from).layout().mainTabs().empty())
        mainToolboxEmptied(from);
    if (m_selection.designGroup() == from || m_selection.designGroup() == to)
        m_selection.setDesignGroup(std::nullopt);
    return true;
}

} // namespace quorvel
