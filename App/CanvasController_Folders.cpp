// The group's canvases on disk: the folder they live in, each canvas's folder and name, the next
// canvas of a group, the ones no tab shows, and what the toolbox asks of the canvas kind.

#include "App/CanvasController.h"

#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolActions.h"
#include "App/ToolboxController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quorvel {

ToolKindActions CanvasController::toolActions()
{
    ToolKindActions actions;
    actions.show = [this](const QString &group) {
        if (const auto tab = canvasTab(group)) {
            m_toolboxStore.show(*tab, group);
            m_toolbox.reveal(*tab, group);
        } else {
            addCanvas(group);
        }
    };
    actions.newTab = [this](const QString &group, const std::optional<BoxRef> &box) { return addCanvas(group, box); };
    actions.move.refusal = [this](const ToolTab &tab, const QString &from) {
        return toolMoves::refusal(tab, isDrawingOn(from, tab));
    };
    actions.move.carry = [this](const ToolTab &tab, const QString &from, const QString &to, bool copy) {
        return carryCanvas(tab, from, to, copy);
    };
    actions.move.settled = [this](const ToolTab &tab, const QString &from, const QString &to, const ToolTab &arriving) {
        const auto oldFolder = canvasFolder(tab, from);
        forgetCanvasPage(from, tab);
        if (oldFolder)
            followPublishedLink(*oldFolder, to, arriving);
    };
    return actions;
}

std::optional<ToolTab> CanvasController::showBlankCanvas(const QString &group)
{
    std::optional<ToolTab> tab = canvasTab(group);
    bool blank = false;
    if (tab && tab->id) {
        // A paired computer's canvas is judged by its service's listing; nothing of it is here.
        if (remoteCanvasLink(group))
            blank = canvasBoards(group, *tab).empty();
        else if (const auto folder = canvasFolder(*tab, group))
            blank = folder->isEmpty() || Canvas::boards(*folder).empty();
    }
    if (blank)
        m_toolboxStore.show(*tab, group);
    else
        tab = addCanvas(group);
    if (tab)
        m_toolbox.reveal(*tab, group);
    return tab;
}

QString CanvasController::canvasRoot(const QString &group)
{
    if (const auto stored = m_toolboxStore.state(group).canvasFolder)
        return *stored;
    // The common folder of the group's sessions, oldest first; fixed from then on.
    std::vector<Session> members;
    if (MacLink *link = m_links.shownLink())
        for (const Session &s : link->sessions())
            if (s.group.value_or(s.id) == group)
                members.push_back(s);
    std::stable_sort(members.begin(), members.end(), [](const Session &a, const Session &b) { return a.createdAt < b.createdAt; });
    QStringList folders;
    for (const Session &s : members)
        folders << s.cwd;
    const QString root = Canvas::rootFolder(folders);
    m_toolboxStore.setCanvasFolder(root, group);
    return root;
}

std::optional<QString> CanvasController::canvasFolder(const ToolTab &tab, const QString &group) const
{
    const auto root = m_toolboxStore.state(group).canvasFolder;
    const auto canvas = tab.canvasId();
    if (!root || !canvas)
        return std::nullopt;
    return Canvas::canvasFolder(*root, group, *canvas);
}

std::optional<ToolTab> CanvasController::addCanvas(const QString &group, const std::optional<BoxRef> &box)
{
    // A paired computer's canvases are on its disk: its service names the next one.
    if (MacLink *remote = remoteCanvasLink(group)) {
        addRemoteCanvas(remote, group, box);
        return std::nullopt;
    }
    // The number after every canvas in use, in a tab or on disk (this fixes the group's root).
    const QString id = Canvas::nextId(usedCanvasIds(group));
    const QString notAdded = QStringLiteral("Couldn\u2019t add a canvas");
    if (!Canvas::isCanvasId(id)) {
        m_presentation.setToolProblem(Presentation::ToolProblem {notAdded, QStringLiteral("The group has no canvas number left.")});
        return std::nullopt;
    }
    const ToolTab tab {Tool::canvas, id};
    // Made only where the project is on this disk: a removed project is not made again.
    const auto folder = canvasFolder(tab, group);
    if (folder && !ensureCanvasFolder(*folder, group)) {
        m_presentation.setToolProblem(Presentation::ToolProblem {notAdded, QStringLiteral("The canvas folder could not be made in ")
                                                           + QFileInfo(*folder).path() + QLatin1Char('.')});
        return std::nullopt;
    }
    m_toolbox.place(tab, group, box);
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    return tab;
}

std::vector<CanvasController::ClosedCanvas> CanvasController::closedCanvases(const QString &group) const
{
    const auto root = m_toolboxStore.state(group).canvasFolder;
    // A paired computer's folders are not on this disk, whatever this disk holds at that path.
    if (!root || remoteCanvasLink(group))
        return {};
    const auto tabs = m_toolboxStore.state(group).layout().allTabs();
    std::vector<std::pair<int, QString>> numbered;
    for (const QString &name : QDir(*root + QLatin1Char('/') + Canvas::groupFolderName(group)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const auto n = Canvas::number(name))
            numbered.emplace_back(*n, name);
    std::sort(numbered.begin(), numbered.end());
    // A closed canvas goes by the name its tab gave it: its first board's title, from its folder.
    const auto closed = [](const QString &id, const QString &folder) {
        const std::vector<CanvasBoard> boards = folder.isEmpty() ? std::vector<CanvasBoard> {} : Canvas::boards(folder);
        return std::pair {Canvas::displayName(id, folder, boards), int(boards.size())};
    };
    std::vector<ClosedCanvas> out;
    for (const auto &[n, name] : numbered) {
        const ToolTab tab {Tool::canvas, name};
        if (!holds(tabs, tab)) {
            const auto [shown, boards] = closed(name, canvasFolder(tab, group).value_or(QString()));
            out.push_back({tab, shown, boards});
        }
    }
    const ToolTab shared {Tool::canvas, std::nullopt};
    if (!holds(tabs, shared))
        if (const auto [shown, boards] = closed(Canvas::sharedId, *root); boards > 0)
            out.push_back({shared, shown, boards});
    return out;
}

QString CanvasController::canvasName(const QString &group, const ToolTab &tab) const
{
    const auto it = canvasNames().find(toolMoves::pageKey(group, tab));
    return it != canvasNames().end() ? it->second : toolMoves::canvasName(tab);
}

} // namespace quorvel
