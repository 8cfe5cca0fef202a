// Canvas tabs' live pages and bridges, the events their pages report, and the annotation
// state: tools, ink, marks and the picture of a framed board.

#include "App/CanvasController.h"

#include "App/LivePages.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/ToolboxController.h"

#include "Features/Browser/Model/InspectScripts.h"
#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QFutureWatcher>
#include <QTimer>

namespace quorvel {

// Makes a canvas tab's page on first use, from a local folder or a paired computer's service, and
// routes what the page reports into state kept by page key. canvasPage() is the entry: it
// registers the page, whose bridge carries events to handleCanvasEvent() and commands from
// sendToCanvas() back. Marks, zoom and board counts are kept per tab and go with
// forgetCanvasPage(), while the annotate tool is kept per group. That tool is in use only while
// its group is the selection's design group, so choosing one writes both, the tool first.
CanvasController::CanvasController(Links &links, Selection &selection, Presentation &presentation, Drafts &drafts,
                                   LivePages &livePages, ToolboxStore &browsers, ToolboxController &toolbox)
    : m_links(links), m_selection(selection), m_presentation(presentation), m_drafts(drafts), m_livePages(livePages),
      m_toolboxStore(browsers), m_toolbox(toolbox)
{
}

// The active tab of the last window wins if it is a canvas; otherwise the first canvas in the
// layout's order is taken, which need not be in front. None when the group has no canvas tab.
std::optional<ToolTab> CanvasController::canvasTab(const QString &group) const
{
    const ToolboxLayout layout = m_toolboxStore.state(group).layout();
    if (const auto front = layout.activeTab(layout.lastWindowId()); front && front->tool == Tool::canvas)
        return front;
    for (const ToolTab &tab : layout.allTabs())
        if (tab.tool == Tool::canvas)
            return tab;
    return std::nullopt;
}

// Compares cleaned paths as text, so "/p/a/" and "/p/./a" are the same folder, but a symbolic link
// and its target are not.
std::optional<ToolTab> CanvasController::canvasTabShowing(const QString &group, const QString &folder) const
{
    const QString wanted = QDir::cleanPath(folder);
    std::vector<ToolTab> tabs = m_toolboxStore.state(group).layout().allTabs();
    // The group's own canvas has no tab id of its own and may show without a tab in the strip.
    tabs.push_back(ToolTab {Tool::canvas, std::nullopt});
    // The group's own canvas was added last, so a tab in the strip that shows the same folder is
    // found before it.
    for (const ToolTab &tab : tabs)
        if (tab.tool == Tool::canvas)
            if (const auto shown = canvasFolder(tab, group); shown && QDir::cleanPath(*shown) == wanted)
                return tab;
    return std::nullopt;
}

// False means one thing only: the folder had to be made and could not be. A remote group, a
// missing project and a folder outside the root all give true with no folder made.
bool CanvasController::ensureCanvasFolder(const QString &folder, const QString &group)
{
    // A paired computer's path may name a folder here too: nothing is made for it.
    if (remoteCanvasLink(group))
        return true;
    // The project is the folder that holds the root's two last components (".quorvel/canvas").
    const QString project = QFileInfo(QFileInfo(QDir::cleanPath(canvasRoot(group))).path()).path();
    // From a root of "/work/app/.quorvel/canvas/" the steps above leave "/work/app"; without the
    // cleaning, the trailing slash would use up one of the two. A missing project ends here, as
    // mkpath would otherwise create it along with the canvas folder.
    if (!QFileInfo::exists(project))
        return true;
    // Nothing is made outside the canvas root, symbolic links resolved.
    bool made = true;
    if (Canvas::isInside(canvasRoot(group), folder))
        made = QDir().mkpath(folder);
    Canvas::keepOutOfGit(project);
    return made;
}

// Only the link now shown can make a group remote, and only if it offers the canvas service. A
// session without a group forms one under its own id: session "s1" with no group matches group
// "s1".
MacLink *CanvasController::remoteCanvasLink(const QString &group) const
{
    MacLink *shown = m_links.shownLink();
    if (!shown || shown == m_links.localLink() || !shown->client<MacCanvas>())
        return nullptr;
    for (const Session &s : shown->sessions())
        if (s.group.value_or(s.id) == group)
            return shown;
    return nullptr;
}

CanvasRef CanvasController::remoteCanvasRef(const QString &group, const ToolTab &tab) const
{
    QStringList folders;
    if (MacLink *link = remoteCanvasLink(group))
        for (const Session &s : link->sessions())
            if (s.group.value_or(s.id) == group)
                folders << s.cwd;
    // The canvas is addressed by the folder the group's sessions have in common. With no session
    // or no common folder, the home sign stands in for it.
    return MacCanvas::ref(Canvas::commonFolder(folders).value_or(QStringLiteral("~")), group, tab.canvasId());
}

namespace {

// Board pages of a paired computer's canvas, asked of its service.
CanvasSchemeHandler::BoardSource remoteBoards(QPointer<MacCanvas> canvas, CanvasRef ref)
{
    // The source may be asked long after the link has gone, so the service is held weakly and a
    // request without it is answered with none at once.
    return [canvas, ref](const QString &file, std::function<void(std::optional<QByteArray>)> answer) {
        if (!canvas) {
            answer(std::nullopt);
            return;
        }
        auto *watcher = new QFutureWatcher<FeatureResult<CanvasBoardFile>>(canvas);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, answer] {
            const auto future = watcher->future();
            const auto *board = future.resultCount() > 0 ? future.result().value() : nullptr;
            answer(board ? std::optional(board->html.toUtf8()) : std::nullopt);
            watcher->deleteLater();
        });
        // Set after the connection, as Qt asks, so that a future which has already finished is
        // still reported.
        watcher->setFuture(canvas->board(ref, file));
    };
}

} // namespace

// Gives the same page for a tab until it is forgotten. Null when the web engine cannot start,
// which callers must expect.
CanvasPage *CanvasController::canvasPage(const QString &group, const ToolTab &tab)
{
    if (auto *page = m_livePages.page<CanvasPage>(group, tab))
        return page;
    // A web engine that cannot start would end the process with the first page.
    if (!webEngine::engine())
        return nullptr;
    CanvasPage *page = nullptr;
    if (MacLink *remote = remoteCanvasLink(group)) {
        page = new CanvasPage(remoteBoards(remote->client<MacCanvas>(), remoteCanvasRef(group, tab)), this);
    } else {
        canvasRoot(group);
        const QString folder = canvasFolder(tab, group).value_or(QString());
        if (!folder.isEmpty())
            ensureCanvasFolder(folder, group);
        page = new CanvasPage(folder, this);
    }
    PluginBridge *bridge = page->bridge();
    // The group and tab are copied in, so the page's events are filed under the key it was made
    // with.
    connect(bridge, &PluginBridge::messageReceived, this, [this, group, tab](const PluginMessage &message) {
        if (const auto event = CanvasEvent::from(message))
            handleCanvasEvent(*event, group, tab);
    });
    // Registered before it starts: an event handled during the start that asks for this tab's page
    // finds this one instead of making a second.
    m_livePages.add(group, tab, page);
    page->start();
    return page;
}

PluginBridge *CanvasController::canvasBridge(const QString &group, const ToolTab &tab)
{
    CanvasPage *page = canvasPage(group, tab);
    return page ? page->bridge() : nullptr;
}

// Goes to the tab canvasTab() picks, or to the group's own canvas when there is none. The page is
// made if it does not exist yet, so sending has that side effect; without a web engine the command
// is dropped.
void CanvasController::sendToCanvas(const CanvasCommand &command, const QString &group)
{
    const ToolTab tab = canvasTab(group).value_or(ToolTab {Tool::canvas, std::nullopt});
    if (PluginBridge *bridge = canvasBridge(group, tab))
        bridge->sendSoon(command.message());
}

std::vector<CanvasAnnotate::Mark> CanvasController::canvasMarks(const QString &group) const
{
    const auto tab = canvasTab(group);
    // With no canvas tab the bare group id serves as key; markSent() follows the same rule, so
    // both look at the same list.
    const auto it = m_canvasMarks.find(tab ? toolMoves::pageKey(group, *tab) : group);
    return it == m_canvasMarks.end() ? std::vector<CanvasAnnotate::Mark> {} : it->second;
}

std::optional<std::pair<MacLink *, PublishedLink>> CanvasController::canvasPublishedLink(const QString &group, const ToolTab &tab) const
{
    // Only a published canvas has threads; its link is the one of the canvas folder.
    const auto folder = canvasFolder(tab, group);
    if (!folder)
        return std::nullopt;
    // The first link that knows the folder as published wins, and it is returned along with the
    // record because the threads are reached through it.
    for (MacLink *link : m_links.allLinks())
        if (link && link->client<MacPublishing>())
            if (auto published = link->client<MacPublishing>()->link(*folder))
                return std::pair {link, std::move(*published)};
    return std::nullopt;
}

bool CanvasController::isKeyCanvas(const QString &group) const
{
    // A tool window that has the keyboard decides the group; the selection counts only when there
    // is no such window.
    const std::optional<QString> key = m_toolbox.keyToolWindow() ? std::optional(m_toolbox.keyToolWindow()->group) : m_selection.selectedGroup();
    return key && *key == group && m_toolbox.frontTool() == Tool::canvas;
}

// Takes the page out of the live pages before disposing of it, so a later request makes a new one.
// The per-tab state goes too, each map being changed only where it holds the key. The annotate
// tool stays, since it belongs to the group.
void CanvasController::forgetCanvasPage(const QString &group, const ToolTab &tab)
{
    if (auto *page = qobject_cast<WebPage *>(m_livePages.take(group, tab).data()))
        WebPage::dispose(page);
    const QString key = toolMoves::pageKey(group, tab);
    if (m_canvasMarks.count(key))
        changeCanvasMarks([&](auto &m) { m.erase(key); });
    if (m_canvasZoomShown.count(key))
        changeCanvasZoomShown([&](auto &m) { m.erase(key); });
    if (m_canvasBoardCounts.count(key))
        changeCanvasBoardCounts([&](auto &m) { m.erase(key); });
    if (m_canvasNames.count(key))
        changeCanvasNames([&](auto &m) { m.erase(key); });
    if (m_canvasBusy.count(key))
        changeCanvasBusy([&](auto &s) { s.erase(key); });
}

void CanvasController::handleCanvasEvent(const CanvasEvent &event, const QString &group, const ToolTab &tab)
{
    const QString key = toolMoves::pageKey(group, tab);
    auto showZoom = [&](double zoom) {
        auto shown = m_canvasZoomShown;
        shown[key] = zoom;
        setCanvasZoomShown(shown);
    };
    // Three events show a zoom but differ in what is stored: this one stores nothing, a zoom by
    // hand stores its value, and a fit clears the stored value so that no fixed zoom remains.
    if (const auto *e = event.as<CanvasEvent::Shown>()) {
        showZoom(e->zoom);
    } else if (const auto *e = event.as<CanvasEvent::Zoomed>()) {
        showZoom(e->zoom);
        m_toolboxStore.setCanvasZoom(e->zoom, tab.id, group);
    } else if (const auto *e = event.as<CanvasEvent::Fitted>()) {
        showZoom(e->zoom);
        m_toolboxStore.setCanvasZoom(std::nullopt, tab.id, group);
    } else if (const auto *e = event.as<CanvasEvent::Marks>()) {
        // A page may report marks that have not changed; they are dropped here so that no change
        // is made for them.
        if (const auto it = m_canvasMarks.find(key); it != m_canvasMarks.end() && it->second == e->marks)
            return;
        changeCanvasMarks([&](auto &m) { m[key] = e->marks; });
    } else if (const auto *e = event.as<CanvasEvent::ToolChosen>()) {
        // The hand means no annotating. It ends the design mode of this group only and leaves
        // another group's alone.
        if (e->tool == CanvasAnnotate::Tool::hand) {
            if (m_selection.designGroup() == group)
                m_selection.setDesignGroup(std::nullopt);
            return;
        }
        // The page naming the tool already in use changes nothing, unlike setAnnotateTool(), where
        // the same choice switches the tool off.
        if (isCanvasFront(group) && annotateTool(group) == e->tool)
            return;
        auto tools = m_annotateTools;
        tools[group] = e->tool;
        setAnnotateTools(tools);
        // Set after the tool, so that whatever reacts to the new design group reads the new tool
        // from annotateTool() and not the previous one.
        m_selection.setDesignGroup(group);
    } else if (event.as<CanvasEvent::Escape>()) {
        if (m_selection.designGroup() == group)
            m_selection.setDesignGroup(std::nullopt);
    } else if (const auto *e = event.as<CanvasEvent::OpenComment>()) {
        const auto published = canvasPublishedLink(group, tab);
        if (!published)
            return;
        // The page asked for it: nothing is revealed on it again.
        Q_EMIT commentThreadAsked(e->id, published->second.token, published->first);
    } else if (const auto *e = event.as<CanvasEvent::RevisionMenu>()) {
        // A paired computer's revisions travel in no frame: no menu for them.
        if (!remoteCanvasLink(group))
            showRevisionMenu(e->revision, group, tab);
        emit canvasRevisionMenuAsked(e->revision, group, tab);
    }
}

// Needs more than a canvas in front: the group must also be the design group. A canvas that is
// merely visible gives false, and syncAnnotateTool() then sends the hand.
bool CanvasController::isCanvasFront(const QString &group) const
{
    if (m_selection.designGroup() != group)
        return false;
    const ToolboxLayout layout = m_toolboxStore.state(group).layout();
    const auto front = layout.activeTab(layout.lastWindowId());
    return front && front->tool == Tool::canvas;
}

CanvasAnnotate::Tool CanvasController::annotateTool(const QString &group) const
{
    const auto it = m_annotateTools.find(group);
    // Only the pen and the comment tool are given back as stored. No entry, or any other stored
    // value, reads as the pen.
    if (it != m_annotateTools.end() && (it->second == CanvasAnnotate::Tool::pen || it->second == CanvasAnnotate::Tool::comment))
        return it->second;
    return CanvasAnnotate::Tool::pen;
}

void CanvasController::setAnnotateTool(CanvasAnnotate::Tool tool, const QString &group)
{
    using CanvasAnnotate::Tool;
    // Neither of these stays on as a mode. Both end the group's design mode, and the note also
    // drops one new note in the current ink.
    if (tool == Tool::hand || tool == Tool::note) {
        if (m_selection.designGroup() == group)
            m_selection.setDesignGroup(std::nullopt);
        if (tool == Tool::note)
            sendToCanvas(CanvasCommand {CanvasCommand::AddNote {m_annotateInk}}, group);
        return;
    }
    // Choosing the active tool again toggles it off: with the pen in use, a second pen ends design
    // mode, while the stored tool remains the pen for next time.
    if (isCanvasFront(group) && annotateTool(group) == tool) {
        if (m_selection.designGroup() == group)
            m_selection.setDesignGroup(std::nullopt);
        return;
    }
    auto tools = m_annotateTools;
    tools[group] = tool;
    setAnnotateTools(tools);
    m_selection.setDesignGroup(group);
}

// Brings the page in line with the state kept here. The group is taken by value because a
// reference could dangle once the coroutine is suspended.
QCoro::Task<> CanvasController::syncAnnotateTool(QString group)
{
    const CanvasAnnotate::Tool tool = isCanvasFront(group) ? annotateTool(group) : CanvasAnnotate::Tool::hand;
    const ToolTab tab = canvasTab(group).value_or(ToolTab {Tool::canvas, std::nullopt});
    QPointer<PluginBridge> bridge = canvasBridge(group, tab);
    const PluginMessage message = CanvasCommand {CanvasCommand::SetTool {tool, m_annotateInk}}.message();
    if (bridge)
        co_await bridge->send(message);
}

// Drops the marks from the list here first, then tells the page which ids were sent. Ids that are
// not in the list are passed on to the page all the same.
void CanvasController::markSent(const std::vector<QString> &ids, const QString &group)
{
    const auto tab = canvasTab(group);
    const QString key = tab ? toolMoves::pageKey(group, *tab) : group;
    if (m_canvasMarks.count(key))
        changeCanvasMarks([&](auto &m) {
            auto &list = m[key];
            std::erase_if(list, [&](const CanvasAnnotate::Mark &mark) { return std::find(ids.begin(), ids.end(), mark.id) != ids.end(); });
        });
    sendToCanvas(CanvasCommand {CanvasCommand::MarkSent {ids}}, group);
}

// Asks the page to frame the board, waits for the rectangle, grabs that part of the view as PNG
// and has the page restored. None at any step that fails.
QCoro::Task<std::optional<QByteArray>> CanvasController::boardPicture(QString group, QString file)
{
    const ToolboxLayout layout = m_toolboxStore.state(group).layout();
    const auto front = layout.activeTab(layout.lastWindowId());
    const std::optional<QString> looked = m_toolbox.keyToolWindow() ? std::optional(m_toolbox.keyToolWindow()->group) : m_selection.selectedGroup();
    // The picture is grabbed from the screen's view, so the canvas must be the front tab of a
    // shown toolbox in the group being looked at. Checked before anything is sent, so a refusal
    // leaves the page's framing as it is.
    if (!front || front->tool != Tool::canvas || !m_toolbox.isToolboxShown() || looked != group)
        co_return std::nullopt;
    const ToolTab tab = canvasTab(group).value_or(ToolTab {Tool::canvas, std::nullopt});
    QPointer<CanvasPage> page = canvasPage(group, tab);
    if (!page)
        co_return std::nullopt;
    // The page, its bridge and this controller can each go during a wait below, hence the weak
    // pointers that are looked at again after it.
    QPointer<PluginBridge> bridge = page->bridge();
    QPointer<CanvasController> self(this);
    const auto answer = co_await bridge->request(canvasTimings.frameAnswer, [file](const QString &id) {
        return CanvasCommand {CanvasCommand::Frame {id, file}}.message();
    });
    std::optional<QByteArray> picture;
    // A missing answer, one that is no canvas event, one of another kind and one without a
    // rectangle all end up as no picture.
    const auto event = answer ? CanvasEvent::from(*answer) : std::nullopt;
    const auto *framed = event ? event->as<CanvasEvent::Framed>() : nullptr;
    if (self && page && framed && framed->rect) {
        const QRectF r = *framed->rect;
        const auto region = InspectScripts::elementFrame(QJsonObject {{"x", r.x()}, {"y", r.y()}, {"width", r.width()}, {"height", r.height()},
                                                      {"viewWidth", 100000}, {"viewHeight", 100000}});
        QWidget *view = page->view();
        if (region && view && view->isVisible()) {
            // The framed view must be drawn before it is grabbed.
            QTimer wait;
            // The timer lives in the coroutine's frame, so it lasts through the wait and needs no
            // owner.
            wait.setSingleShot(true);
            wait.start(50);
            co_await qCoro(&wait, &QTimer::timeout);
            // Fetched again, since the page may have closed during the wait and the earlier view
            // pointer would dangle.
            view = page ? page->view() : nullptr;
            // Cuts the region to what the view holds: one that starts at x 700 and is 200 wide
            // gives 100 pixels in a view 800 wide.
            const QImage image = view ? view->grab(region->intersected(view->rect())).toImage() : QImage();
            if (!image.isNull()) {
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                // Assigned only after the encoding worked, so a failed save gives none and not an
                // incomplete PNG.
                if (image.save(&buffer, "PNG"))
                    picture = png;
            }
        }
    }
    // Sent even when no picture came of it, because the page may have framed the board although
    // its answer was missing or could not be used.
    if (self)
        self->sendToCanvas(CanvasCommand {CanvasCommand::Restore {}}, group);
    co_return picture;
}

} // namespace quorvel
