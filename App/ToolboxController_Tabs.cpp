// The toolbox's tab operations the other controllers share: bringing a tab forward, closing and
// adding tabs, and the group's canvases.
// Every layout change goes through the BrowserStore, which stores and saves only real changes.

#include "App/ToolboxController.h"

#include "App/CommandFailures.h"
#include "App/LivePages.h"
#include "App/Links.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/BrowserController.h"
#include "App/CanvasController.h"
#include "App/TerminalsController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Changes/Model/MacChanges.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Link/MacLink.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace quorvel {

namespace {

const QRegularExpression &numberedCanvas()
{
    static const QRegularExpression re(QStringLiteral("^canvas-([0-9]{1,4})$"));
    return re;
}

int boardCount(const QString &folder)
{
    return folder.isEmpty() ? 0 : int(Canvas::boards(folder).size());
}

bool holds(const std::vector<ToolTab> &tabs, const ToolTab &tab)
{
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

} // namespace

void ToolboxController::focusTool(const ToolTab &tab, const SessionGroup &group)
{
    const auto &selection = m_selection.selection();
    const bool member = selection && std::any_of(group.members.begin(), group.members.end(),
                                                 [&](const Session &s) { return s.id == *selection; });
    if (!member)
        m_selection.setSelection(group.members.empty() ? std::nullopt : std::optional(group.members.front().id));
    m_browsers.show(tab, group.id);
    m_presentation.setBrowserFocused(true);
}

void ToolboxController::closeTab(const ToolTab &tab, const QString &group)
{
    // Whether the tab was in front where the person worked last, before it goes.
    const ToolboxLayout before = m_browsers.state(group).layout();
    const bool wasFront = before.activeTab(before.lastWindowId()) == tab;
    if (tab.tool == Tool::terminal)
        m_terminals.killTerminalSessions(tab, group);
    m_browsers.close(tab, group);
    if (tab.tool == Tool::changes && tab.id)
        if (MacLink *holder = m_links.linkForSession(*tab.id))
            holder->client<MacChanges>()->reset(*tab.id);
    if (tab.tool == Tool::browser)
        m_browser.forgetTab(tab);
    if (tab.tool == Tool::browser && tab.id)
        if (const auto it = m_livePages.pages.find(toolMoves::pageKey(group, tab)); it != m_livePages.pages.end()) {
            QPointer<QObject> page = it->second;
            m_livePages.pages.erase(it);
            BrowserController::disposeBrowserPage(page);
            Q_EMIT m_livePages.livePagesChanged();
        }
    const BrowserStore::State after = m_browsers.state(group);
    if (after.isOpen && !after.layout().mainTabs().empty()) {
        if (wasFront && m_selection.designGroup() == group)
            m_selection.setDesignGroup(std::nullopt);
        return;
    }
    mainToolboxEmptied(group);
}

void ToolboxController::closeTabQuietly(const ToolTab &tab, const QString &group)
{
    const auto quiet = m_failures.endingQuietly();
    closeTab(tab, group);
}

void ToolboxController::mainToolboxEmptied(const QString &group)
{
    if (m_selection.selectedGroup() == group && !m_keyToolWindow) {
        m_presentation.setBrowserFullScreen(false);
        m_presentation.setBrowserFocused(false);
    }
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
}

ToolTab ToolboxController::newBrowser(const QString &group, const std::optional<BoxRef> &box, const std::optional<QUrl> &address)
{
    const ToolTab tab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
    if (address)
        m_browsers.setURL(address, tab.id, group);
    if (box) {
        const ToolBox *b = m_browsers.state(group).layout().box(*box);
        m_browsers.drop(tab, ToolDropTarget::strip(*box, b ? qsizetype(b->tabs.size()) : 0), group, QString());
    } else {
        m_browsers.show(tab, group);
    }
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    m_presentation.setBrowserFocused(true);
    m_presentation.bumpAddressBarRequest();
    return tab;
}

QString ToolboxController::canvasRoot(const QString &group)
{
    if (const auto stored = m_browsers.state(group).canvasFolder)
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
    m_browsers.setCanvasFolder(root, group);
    return root;
}

std::optional<QString> ToolboxController::canvasFolder(const ToolTab &tab, const QString &group) const
{
    const auto root = m_browsers.state(group).canvasFolder;
    const auto canvas = tab.canvasId();
    if (!root || !canvas)
        return std::nullopt;
    return Canvas::canvasFolder(*root, group, *canvas);
}

std::optional<ToolTab> ToolboxController::addCanvas(const QString &group, const std::optional<BoxRef> &box)
{
    // A paired computer's canvases are on its disk: its service names the next one.
    if (MacLink *remote = m_canvases.remoteCanvasLink(group)) {
        m_canvases.addRemoteCanvas(remote, group, box);
        return std::nullopt;
    }
    // The number after every canvas in use, in a tab or on disk (this fixes the group's root).
    const QString id = Canvas::nextId(m_canvases.usedCanvasIds(group));
    const QString notAdded = QStringLiteral("Couldn\u2019t add a canvas");
    if (!Canvas::isCanvasId(id)) {
        m_presentation.setToolProblem(Presentation::ToolProblem {notAdded, QStringLiteral("The group has no canvas number left.")});
        return std::nullopt;
    }
    const ToolTab tab {Tool::canvas, id};
    const ToolboxLayout layout = m_browsers.state(group).layout();
    // Made only where the project is on this disk: a removed project is not made again.
    const auto folder = canvasFolder(tab, group);
    if (folder && !m_canvases.ensureCanvasFolder(*folder, group)) {
        m_presentation.setToolProblem(Presentation::ToolProblem {notAdded, QStringLiteral("The canvas folder could not be made in ")
                                                           + QFileInfo(*folder).path() + QLatin1Char('.')});
        return std::nullopt;
    }
    if (box) {
        const ToolBox *b = layout.box(*box);
        m_browsers.drop(tab, ToolDropTarget::strip(*box, b ? qsizetype(b->tabs.size()) : 0), group, QString());
    } else {
        m_browsers.show(tab, group);
    }
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    return tab;
}

std::vector<ToolboxController::ClosedCanvas> ToolboxController::closedCanvases(const QString &group) const
{
    const auto root = m_browsers.state(group).canvasFolder;
    // A paired computer's folders are not on this disk, whatever this disk holds at that path.
    if (!root || m_canvases.remoteCanvasLink(group))
        return {};
    const auto tabs = m_browsers.state(group).layout().allTabs();
    std::vector<std::pair<int, QString>> numbered;
    for (const QString &name : QDir(*root + QLatin1Char('/') + Canvas::groupFolderName(group)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const auto m = numberedCanvas().match(name); m.hasMatch())
            numbered.emplace_back(m.captured(1).toInt(), name);
    std::sort(numbered.begin(), numbered.end());
    std::vector<ClosedCanvas> out;
    for (const auto &[n, name] : numbered) {
        const ToolTab tab {Tool::canvas, name};
        if (!holds(tabs, tab))
            out.push_back({tab, canvasName(group, tab), boardCount(canvasFolder(tab, group).value_or(QString()))});
    }
    const ToolTab shared {Tool::canvas, std::nullopt};
    if (!holds(tabs, shared))
        if (const int boards = boardCount(*root); boards > 0)
            out.push_back({shared, canvasName(group, shared), boards});
    return out;
}

QString ToolboxController::canvasName(const QString &group, const ToolTab &tab) const
{
    const auto it = m_canvases.canvasNames().find(toolMoves::pageKey(group, tab));
    return it != m_canvases.canvasNames().end() ? it->second : toolMoves::canvasName(tab);
}

} // namespace quorvel
