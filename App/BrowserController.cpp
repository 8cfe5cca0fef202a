// Browser tabs and the agent browser: the tabs' pages (made once per tab, kept in the live
// pages), new-window requests turned into tabs, loading an address in the front tab, the web
// inspector, and the commands that this computer's sessions send to drive a tab of their own
// group. Every agent command is answered exactly once.

#include "App/BrowserController.h"

#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/Browser/Model/PageScheme.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "Link/PendingRequests.h"
#include "Protocol/Characters.h"
#include "UI/Appearance.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <memory>

namespace quorvel {

namespace {

// The random id is always set here, and callers rely on that: openInNewTab and the open command
// dereference the id of a tab made by this without testing it.
ToolTab freshBrowserTab()
{
    return ToolTab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
}

// Address, title, picture and value stay unset. A caller that still has a page to speak of adds
// them afterwards, as the open command does for a load that failed.
BrowserResult failure(const QString &id, const QString &message)
{
    BrowserResult r;
    r.id = id;
    r.ok = false;
    r.message = message;
    return r;
}

// Takes a null page, so a coroutine can pass a guarded pointer whose page died while it waited. A
// page that has loaded nothing gives no address rather than an empty one.
std::optional<QString> addressOf(const WebPage *page)
{
    if (!page || page->url().isEmpty())
        return std::nullopt;
    return page->url().toString(QUrl::FullyEncoded);
}

// How a load that was already under way or started now ended.
struct LoadEnd {
    // The default, not failed, is also what the open command uses when the deadline passes or the
    // page is destroyed: both mean "stop waiting and go on", not an error.
    bool failed = false;
    QString message;
};

} // namespace

// Only references are kept, so the objects passed in must outlive the controller. No link is
// connected here; wireAgentBrowser does that for one link at a time.
BrowserController::BrowserController(Links &links, Selection &selection, Presentation &presentation, LivePages &livePages,
                                     ToolboxStore &browsers, ToolboxController &toolbox, QObject *parent)
    : QObject(parent), m_links(links), m_selection(selection), m_presentation(presentation), m_livePages(livePages),
      m_toolboxStore(browsers), m_toolbox(toolbox)
{
}

// The actions capture this controller and so must not be called once it is gone.
ToolKindActions BrowserController::toolActions()
{
    ToolKindActions actions;
    actions.show = [this](const QString &group) {
        // A browser already in front keeps the front: the person means the bar they see.
        if (const auto front = m_toolbox.frontToolTab(); front && front->group == group && front->tab.tool == Tool::browser) {
            m_presentation.setBrowserFocused(true);
            m_presentation.bumpAddressBarRequest();
            return;
        }
        // The group's first browser tab in layout order is reused; a new one is made only when
        // there is none. A tool of another kind in front does not count as a browser here.
        const auto tabs = m_toolboxStore.state(group).layout().allTabs();
        const auto first = std::find_if(tabs.begin(), tabs.end(), [](const ToolTab &t) { return t.tool == Tool::browser; });
        if (first != tabs.end()) {
            const ToolTab tab = *first;
            m_toolboxStore.show(tab, group);
            m_toolbox.reveal(tab, group);
        } else {
            m_toolboxStore.show(ToolTab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)}, group);
        }
        // Focus first: the bar that is on screen takes the request only while the toolbox has the keyboard.
        m_presentation.setBrowserFocused(true);
        m_presentation.bumpAddressBarRequest();
    };
    actions.newTab = [this](const QString &group, const std::optional<BoxRef> &box) {
        return std::optional<ToolTab>(m_toolbox.newBrowser(group, box));
    };
    // The page is taken out of the live pages before it is disposed of, so that a later lookup for
    // this tab cannot return a page that is on its way out. A tab that never had a page is fine:
    // disposeBrowserPage ignores null.
    actions.close = [this](const ToolTab &tab, const QString &group) {
        forgetTab(tab);
        disposeBrowserPage(m_livePages.take(group, tab));
    };
    actions.move.carry = [this](const ToolTab &tab, const QString &from, const QString &to, bool copy) {
        return carryBrowser(tab, from, to, copy);
    };
    return actions;
}

// A move keeps the live page, with its history and whatever is typed into it. A copy takes only
// the stored address and look; browserPage makes its page from that address when one is first
// asked for.
ToolKindActions::Move::Result BrowserController::carryBrowser(const ToolTab &tab, const QString &from, const QString &to, bool copy)
{
    // Its own id unless the destination holds a tab of that id already (the sidebar and the
    // stored view settings know a browser tab by it).
    const ToolTab arriving = toolMoves::arriving(tab, m_toolboxStore.state(to).layout());
    if (copy) {
        m_toolboxStore.show(arriving, to);
        // Address and look are written only if the destination really took the tab, so nothing is
        // stored for a tab that is not there.
        if (holds(m_toolboxStore.state(to).layout().allTabs(), arriving)) {
            m_toolboxStore.setURL(m_toolboxStore.url(tab.id, from), arriving.id, to);
            const BrowserScheme look = m_toolboxStore.scheme(tab.id, from);
            // Only a look that differs from the system's is written for the copy.
            if (look != BrowserScheme::system)
                m_toolboxStore.setScheme(look, arriving.id, to);
        }
    } else {
        // The page goes first: once the store moves the tab, a view for it may ask browserPage for
        // its page, and it must find this one under the new group and id instead of making a
        // second.
        m_livePages.carry(from, tab, to, arriving);
        m_toolboxStore.transfer(tab, from, to, arriving);
    }
    // Placed last in the target's active box by the toolbox, a copy too.
    return {arriving, QString(), false};
}

// ---- pages --------------------------------------------------------------------------------------

BrowserPage *BrowserController::browserPage(const QString &group, const ToolTab &tab)
{
    // A page already made is returned as it is. Its profile was chosen when it was made, so
    // whatever marks a tab as an agent's must be in place before the first call for that tab.
    if (auto *page = m_livePages.page<BrowserPage>(group, tab))
        return page;
    // A web engine that cannot start would end the process with the first page.
    if (!webEngine::engine())
        return nullptr;
    // A tab an agent drives reads its pages back to the agent: it never shares the person's
    // cookies and storage.
    const bool agents = (tab.id && (m_openedByAgents.count(*tab.id) || m_toolboxStore.isAgentsTab(*tab.id, group)))
        || std::any_of(m_agentBrowsers.begin(), m_agentBrowsers.end(),
                       [&](const auto &entry) { return entry.second.tab == tab && entry.second.group == group; });
    // The page belongs to the controller's parent, not to the controller. The profile is given at
    // construction, from any of three signs: opened by an agent's page in this run, marked in the
    // store, or driven by a session now.
    auto *page = new BrowserPage(agents ? BrowserPage::agentProfile() : BrowserPage::sharedProfile(), parent());
    connect(page, &BrowserPage::newWindowAsked, this, [this, tab, group](const QUrl &url) { openInNewTab(url, tab, group); });
    connect(page, &WebPage::titleChanged, &m_livePages, &LivePages::livePagesChanged);
    connect(page, &WebPage::urlChanged, &m_livePages, &LivePages::livePagesChanged);
    connect(page, &BrowserPage::loadingChanged, &m_livePages, &LivePages::livePagesChanged);
    // Registered before the load starts, so that listeners woken by the load's signals find this
    // page through the live pages.
    m_livePages.add(group, tab, page);
    // Without a stored address the page stays blank; openInNewTab checks for just that case and
    // loads the address itself.
    if (const auto stored = m_toolboxStore.url(tab.id, group))
        page->load(*stored);
    return page;
}

// Null and objects that are not web pages are ignored, so callers can pass on what the live pages
// gave them without a test.
void BrowserController::disposeBrowserPage(QObject *page)
{
    if (auto *p = qobject_cast<WebPage *>(page))
        WebPage::dispose(p);
}

// The new tab goes right after its opener in the same box, or wherever the store puts it when the
// opener is no longer in the layout. The address is stored after that, and loaded here only if the
// tab's page was already made without it.
void BrowserController::openInNewTab(const QUrl &url, const ToolTab &from, const QString &group)
{
    // A tab a page opens never takes the keyboard from where the person types.
    const QPointer<QWidget> typing = QApplication::focusWidget();
    const ToolTab tab = freshBrowserTab();
    // The mark is inherited from the opener's profile and noted before the tab is dropped: the
    // drop may make the page at once, and browserPage reads this set to choose the profile. The
    // lasting mark in the store follows once the tab exists there.
    if (auto *opener = m_livePages.page<BrowserPage>(group, from); opener && opener->profile() == BrowserPage::agentProfile())
            m_openedByAgents.insert(*tab.id);
    // Kept as a local because the box pointer and the iterator below point into it. It is the
    // layout from before the drop, which is the one the opener's position is counted in.
    const ToolboxLayout layout = m_toolboxStore.state(group).layout();
    const auto ref = layout.ref(from);
    const ToolBox *box = ref ? layout.box(*ref) : nullptr;
    // Without a box the iterator is only a placeholder; the next test looks at the box first and
    // never compares it. With the opener at index 2, the new tab is dropped at index 3.
    const auto at = box ? std::find(box->tabs.begin(), box->tabs.end(), from) : std::vector<ToolTab>::const_iterator();
    if (box && at != box->tabs.end())
        m_toolboxStore.drop(tab, ToolDropTarget::strip(*ref, (at - box->tabs.begin()) + 1), group,
                         ref->place.isMain() ? QString() : *ref->place.window);
    else
        m_toolboxStore.show(tab, group);
    if (holds(m_toolboxStore.state(group).layout().allTabs(), tab)) {
        m_toolboxStore.setURL(url, tab.id, group);
        if (m_openedByAgents.count(*tab.id))
            m_toolboxStore.markAgentsTab(*tab.id, group);
        // The new tab's view, shown by the drop, made its page before the address was stored.
        if (auto *page = m_livePages.page<BrowserPage>(group, tab); page && page->url().isEmpty() && !page->isLoading())
            page->load(url);
    }
    if (m_selection.designGroup() == group)
        m_selection.setDesignGroup(std::nullopt);
    // Put off to the next turn of the event loop, so that focus changes made while the new view
    // comes up are over. The focus goes back only if the widget still exists, is visible and has
    // really lost it.
    if (typing)
        QTimer::singleShot(0, typing, [typing] {
            if (typing && typing->isVisible() && QApplication::focusWidget() != typing)
                typing->setFocus(Qt::OtherFocusReason);
        });
}

// Brings a browser tab to the front if none is there, stores the address for it, then loads it.
// Without a focused group nothing happens.
void BrowserController::openInBrowser(const QUrl &url)
{
    const auto group = m_toolbox.focusedGroup();
    if (!group)
        return;
    auto front = m_toolbox.frontToolTab();
    if (!front || front->tab.tool != Tool::browser) {
        // The group's first browser tab comes to the front, or a new one.
        const auto tabs = m_toolboxStore.state(*group).layout().allTabs();
        const auto first = std::find_if(tabs.begin(), tabs.end(), [](const ToolTab &t) { return t.tool == Tool::browser; });
        const ToolTab tab = first != tabs.end() ? *first : freshBrowserTab();
        m_toolboxStore.show(tab, *group);
        if (first != tabs.end())
            m_toolbox.reveal(tab, *group);
        m_presentation.bumpAddressBarRequest();
        m_presentation.setBrowserFocused(true);
        // The tab to load is read back from the layout after the change, because the one asked for
        // need not have become active. If no browser tab is active there, the address is dropped.
        const ToolboxLayout layout = m_toolboxStore.state(*group).layout();
        const auto active = layout.activeTab(layout.lastWindowId());
        if (!active || active->tool != Tool::browser)
            return;
        front = ToolboxController::FrontToolTab {*group, *active};
    }
    const ToolTab tab = front->tab;
    // A tab without an id is stored for straight away; one with an id only while the group's
    // layout still holds it.
    if (!tab.id || holds(m_toolboxStore.state(front->group).layout().allTabs(), tab))
        m_toolboxStore.setURL(url, tab.id, front->group);
    // Null when the web engine cannot start; the address then remains stored with the tab.
    if (BrowserPage *page = browserPage(front->group, tab))
        page->load(url);
}

// Makes the page when the front browser tab has none yet. Code that only wants to know about the
// page should use madeFrontPage instead, which has no such effect.
BrowserPage *BrowserController::frontBrowserPage()
{
    if (!m_toolbox.isToolboxShown())
        return nullptr;
    const auto front = m_toolbox.frontToolTab();
    if (!front || front->tab.tool != Tool::browser)
        return nullptr;
    return browserPage(front->group, front->tab);
}

WebPage *BrowserController::frontPage()
{
    const auto front = m_toolbox.frontToolTab();
    if (!front)
        return nullptr;
    if (front->tab.tool == Tool::browser)
        return browserPage(front->group, front->tab);
    // A canvas page is only looked up, not made: browserPage would build a browser page for it.
    if (front->tab.tool == Tool::canvas)
        return m_livePages.page<WebPage>(front->group, front->tab);
    return nullptr;
}

namespace {

// The front browser or canvas tab's page when it has one already; none is made for asking.
WebPage *madeFrontPage(const ToolboxController &toolbox, const LivePages &livePages, bool browsersOnly)
{
    // With browsersOnly a canvas tab in front gives null; without it the canvas page is returned.
    // Any other tool gives null either way.
    const auto front = toolbox.frontToolTab();
    if (!front || (front->tab.tool != Tool::browser && (browsersOnly || front->tab.tool != Tool::canvas)))
        return nullptr;
    return livePages.page<WebPage>(front->group, front->tab);
}

} // namespace

bool BrowserController::canReloadPage() const
{
    // Only a page with an address has something to reload.
    const WebPage *page = madeFrontPage(m_toolbox, m_livePages, false);
    return page && !page->url().isEmpty();
}

// Asks without making a page, so that checking whether the command is enabled does not start the
// engine or a load.
bool BrowserController::canGoBack() const
{
    const WebPage *page = madeFrontPage(m_toolbox, m_livePages, true);
    return page && page->canGoBack();
}

bool BrowserController::canGoForward() const
{
    const WebPage *page = madeFrontPage(m_toolbox, m_livePages, true);
    return page && page->canGoForward();
}

// Unlike back and forward, this may make the front browser tab's page, through frontPage.
void BrowserController::reloadPage()
{
    if (WebPage *page = frontPage())
        page->reload();
}

// Only a page already made is asked, since one made now would have no history to go back through.
void BrowserController::back()
{
    if (WebPage *page = madeFrontPage(m_toolbox, m_livePages, true))
        page->back();
}

void BrowserController::forward()
{
    if (WebPage *page = madeFrontPage(m_toolbox, m_livePages, true))
        page->forward();
}

void BrowserController::toggleWebInspector()
{
    // The inspector is a dev-tools page in a window of the application, never a debugging port.
    if (webInspector && webInspector->isVisible()) {
        webInspector->close();
        return;
    }
    WebPage *page = frontPage();
    if (!page || page->url().isEmpty())
        return;
    // A closed inspector may still exist, hidden and tied to an earlier page. It is deleted so
    // that at most one is kept, and the guarded pointer turns null with it.
    if (webInspector)
        delete webInspector.data();
    QWidget *view = page->makeInspector();
    if (!view)
        return;
    view->setWindowTitle(QStringLiteral("Web Inspector \u2014 ") + browserAddress::displayString(page->url()));
    view->resize(900, 600);
    webInspector = view;
    view->show();
}

bool BrowserController::isBrowserKeyFocused() const
{
    if (!m_toolbox.isToolboxShown())
        return false;
    if (m_presentation.isBrowserFocused())
        return true;
    // The keyboard focus inside a web page sits on a child widget of the view, so the parents are
    // searched too. Comparing by class name spares this file the web engine's widget header.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->inherits("QWebEngineView"))
            return true;
    return false;
}

// ---- the agent browser --------------------------------------------------------------------------

void BrowserController::wireAgentBrowser(MacLink *link)
{
    // Announced at every welcome, not just the first. The raw link in both lambdas is the sender
    // itself, so neither can run after the link is destroyed.
    connect(link, &MacLink::welcomed, this, [this, link] { announceAgentBrowser(link); });
    connect(link, &MacLink::browserCommandReceived, this,
            [this, link](const BrowserCommand &command) { handleBrowserCommand(link, command); });
}

void BrowserController::announceAgentBrowser(MacLink *link)
{
    if (link && link->hostsAgentBrowser())
        link->announceAgentBrowser();
}

// The lambda captures nothing and takes its values as parameters: a coroutine keeps its parameters
// in its frame, while captures would die with the temporary lambda at the end of the statement.
// After the wait only the link is used, so an answer still goes out if the controller went
// meanwhile, and none if the link did.
void BrowserController::handleBrowserCommand(MacLink *link, const BrowserCommand &command)
{
    QPointer<MacLink> target(link);
    QPointer<BrowserController> self(this);
    [](QPointer<BrowserController> self, QPointer<MacLink> target, BrowserCommand command) -> QCoro::Task<> {
        const BrowserResult result = co_await self->agentCommandResult(target, command);
        if (target)
            target->answerBrowserCommand(result);
    }(self, target, command);
}

// The session driving this tab, or none once the person has taken control, the local link is
// missing, or the session is unknown or gone. Entries are keyed by session, so the tab is found by
// searching.
std::optional<Session> BrowserController::agentSession(const QString &group, const ToolTab &tab) const
{
    for (const auto &[sessionId, entry] : m_agentBrowsers) {
        if (entry.tab != tab || entry.group != group)
            continue;
        if (entry.taken || !m_links.localLink())
            return std::nullopt;
        const auto session = m_links.localLink()->session(sessionId);
        if (!session || session->status == SessionStatus::gone)
            return std::nullopt;
        return session;
    }
    return std::nullopt;
}

// The entry is marked as taken rather than erased. That way the session's next command is told
// that the person took control, not that it has no tab, and its next open gets a new tab.
void BrowserController::takeControl(const QString &group, const ToolTab &tab)
{
    changeAgentBrowsers([&](std::map<QString, AgentBrowser> &entries) {
        for (auto &[id, entry] : entries)
            if (entry.tab == tab && entry.group == group)
                entry.taken = true;
    });
    m_toolboxStore.show(tab, group);
    m_presentation.setBrowserFocused(true);
}

// Each path returns one result, which handleBrowserCommand sends. At every co_await the
// controller, the link or the page may go away, so the code after one works on guarded pointers
// and local copies.
QCoro::Task<BrowserResult> BrowserController::agentCommandResult(QPointer<MacLink> link, BrowserCommand command)
{
    QPointer<BrowserController> self(this);
    const QString id = command.id;
    if (!link)
        co_return failure(id, QStringLiteral("Quorvel has no session ") + command.sessionId + QLatin1Char('.'));
    const auto session = link->session(command.sessionId);
    if (!session)
        co_return failure(id, QStringLiteral("Quorvel has no session ") + command.sessionId + QLatin1Char('.'));
    // A copy, so that one command keeps the same limits from start to end and can read them after
    // a wait without touching the controller.
    const BrowserTimings timings = browserTimings;

    if (command.action == QLatin1String("open")) {
        const QUrl url(command.url.value_or(QString()));
        const QString scheme = url.scheme().toLower();
        if (!command.url || !url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            co_return failure(id, QStringLiteral("Open needs an http or https address."));
        // A session outside any group uses its own id as the group.
        const QString group = session->group.value_or(session->id);
        ToolTab tab;
        // The tab is reused only if the entry is not taken, the session is still in the same group
        // and the tab is still open there. Otherwise the new entry replaces the old one: a session
        // drives one tab at a time, and its former tab is left as it is.
        const auto existing = m_agentBrowsers.find(session->id);
        if (existing != m_agentBrowsers.end() && !existing->second.taken && existing->second.group == group
            && holds(m_toolboxStore.state(group).layout().allTabs(), existing->second.tab)) {
            tab = existing->second.tab;
            m_toolboxStore.show(tab, group);
        } else {
            tab = freshBrowserTab();
            // Noted as the agent's before it is shown, so that its page is made in the agent's profile.
            const QString sessionId = session->id;
            changeAgentBrowsers([&](std::map<QString, AgentBrowser> &entries) { entries[sessionId] = AgentBrowser {group, tab, false}; });
            m_toolboxStore.show(tab, group);
        }
        m_toolbox.reveal(tab, group);
        if (holds(m_toolboxStore.state(group).layout().allTabs(), tab)) {
            m_toolboxStore.setURL(url, tab.id, group);
            // Stored with the tab, so that its page takes the agents' profile after a restart too.
            m_toolboxStore.markAgentsTab(*tab.id, group);
        }
        // Asked before browserPage, which would make the page and hide the difference. A new tab
        // can have a page here too if showing it made one; that page must then be told the
        // address, as it may predate the stored one.
        const bool existed = m_livePages.page<BrowserPage>(group, tab);
        QPointer<BrowserPage> page = browserPage(group, tab);
        if (!page)
            co_return failure(id, *webEngine::problem());
        QElapsedTimer clock;
        clock.start();
        if (existed) {
            // The existing page loads the address; its load's end decides, within the same
            // deadline as a new page's, after which the command goes on.
            OneShot<LoadEnd> ended;
            QFuture<LoadEnd> future = ended.future();
            // Connected before the load starts, so that a load ending at once is not missed.
            const auto connection = connect(page, &WebPage::loadEnded, this, [ended](bool failed, const QString &message) {
                ended.resume(LoadEnd {failed, message});
            });
            // Running out of time is not a failure: the answer is then ok, with the address and
            // title the page has by now.
            QTimer::singleShot(timings.loadDeadline, this, [ended] { ended.resume(LoadEnd {}); });
            // Without this a page closed during its load would hold the command until the
            // deadline.
            connect(page, &QObject::destroyed, this, [ended] { ended.resume(LoadEnd {}); });
            page->load(url);
            const LoadEnd end = co_await awaitValue(future, LoadEnd {});
            if (!self)
                co_return failure(id, QStringLiteral("The page did not load: the application is closing."));
            // The page outlives the command, so each open would otherwise leave one more
            // connection on it.
            disconnect(connection);
            if (end.failed && page) {
                BrowserResult r = failure(id, QStringLiteral("The page did not load: ") + end.message);
                r.url = addressOf(page);
                r.title = page->title();
                co_return r;
            }
        } else {
            // A new page starts its load once the engine has it, which may be after the first
            // poll (the engine's part opens with the first page): wait for the start, then the end.
            auto started = std::make_shared<bool>(page->isLoading());
            const auto onStart = connect(page, &WebPage::loadStarted, this, [started] { *started = true; });
            // An end counts as a start as well: a load that begins and ends between two polls
            // would never be seen loading.
            const auto onEnd = connect(page, &WebPage::loadEnded, this, [started] { *started = true; });
            co_await QCoro::sleepFor(timings.poll);
            // The shorter limit wins: with a start wait of 2 seconds and a load deadline of 10, a
            // page that never starts is given up after about 2. The next loop reads the same
            // clock, so both waits together stay within the load deadline.
            while (self && page && !*started && std::chrono::milliseconds(clock.elapsed()) < std::min(timings.loadDeadline, timings.startWait))
                co_await QCoro::sleepFor(timings.poll);
            disconnect(onStart);
            disconnect(onEnd);
            while (self && page && page->isLoading() && std::chrono::milliseconds(clock.elapsed()) < timings.loadDeadline)
                co_await QCoro::sleepFor(timings.poll);
        }
        // The title can arrive after the load has ended, so it gets up to titleWaits more polls.
        // If it is still empty then, it is answered empty.
        for (int i = 0; i < timings.titleWaits && self && page && page->title().isEmpty(); ++i)
            co_await QCoro::sleepFor(timings.poll);
        BrowserResult r;
        r.id = id;
        r.ok = true;
        r.url = addressOf(page);
        r.title = page ? page->title() : QString();
        co_return r;
    }

    // Every action below works on the tab an earlier open noted, so an unknown action without a
    // tab is answered with the missing tab, not with the unknown action.
    const auto entryIt = m_agentBrowsers.find(session->id);
    if (entryIt == m_agentBrowsers.end())
        co_return failure(id, QStringLiteral("This session has no browser tab yet. Open a page first: quorvel browser open <address>."));
    // A copy, since release and close erase the entry from the map and close still needs its tab
    // and group afterwards.
    const AgentBrowser entry = entryIt->second;
    if (entry.taken)
        co_return failure(id, QStringLiteral("The person took control of the browser. Ask them before using it again; quorvel browser open starts a new tab."));
    if (!holds(m_toolboxStore.state(entry.group).layout().allTabs(), entry.tab)) {
        const QString sessionId = session->id;
        // Forgotten at once, so the next command is told that the session has no tab yet.
        changeAgentBrowsers([&](std::map<QString, AgentBrowser> &entries) { entries.erase(sessionId); });
        co_return failure(id, QStringLiteral("The person closed the browser tab. quorvel browser open starts a new one."));
    }
    QPointer<BrowserPage> page = browserPage(entry.group, entry.tab);
    if (!page)
        co_return failure(id, *webEngine::problem());
    // Address and title are read before the action runs, so a script that navigates or renames the
    // page is answered with the values from before it.
    BrowserResult done;
    done.id = id;
    done.ok = true;
    done.url = addressOf(page);
    done.title = page->title();

    if (command.action == QLatin1String("screenshot")) {
        const auto picture = co_await screenshot(page);
        if (!picture)
            co_return failure(id, QStringLiteral("The tab could not be pictured. It may not be showing: open its group in Quorvel."));
        done.image = QString::fromLatin1(picture->data.toBase64());
        done.mime = picture->mime;
        co_return done;
    }
    if (command.action == QLatin1String("eval")) {
        // The script becomes the body of an async function, so it may use await and must return
        // its value. It comes back as JSON: return 1 + 1 gives the text 2, and a returned string
        // keeps its quotes. Nothing returned, or a function, which JSON cannot express, gives
        // null. The line break after the script keeps a comment on its last line from swallowing
        // the closing brackets.
        const QString body = QStringLiteral("const value = await (async () => {\n") + command.script.value_or(QString())
            + QStringLiteral("\n})();\nreturn value === undefined ? null : (JSON.stringify(value) ?? null);");
        const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(timings.scriptDeadline).count();
        const BrowserPage::Outcome outcome = co_await page->runScript(
            body, web::mainWorld, timings.scriptDeadline,
            QStringLiteral("no answer within %1 seconds.").arg(seconds));
        if (!outcome.ok)
            co_return failure(id, QStringLiteral("The script failed: ") + outcome.message);
        // A null outcome leaves the value unset while the command still succeeds. Text beyond
        // 65536 characters is cut, so a long answer may not parse as JSON.
        if (outcome.value.isString())
            done.value = firstCharacters(outcome.value.toString(), 65536);
        co_return done;
    }
    if (command.action == QLatin1String("release")) {
        // Only the session's hold on the tab ends; the tab stays open with its page.
        const QString sessionId = session->id;
        changeAgentBrowsers([&](std::map<QString, AgentBrowser> &entries) { entries.erase(sessionId); });
        co_return done;
    }
    if (command.action == QLatin1String("close")) {
        const QString sessionId = session->id;
        // The entry goes first, so that nothing run by the closing finds the session still tied to
        // this tab.
        changeAgentBrowsers([&](std::map<QString, AgentBrowser> &entries) { entries.erase(sessionId); });
        m_toolbox.closeTab(entry.tab, entry.group);
        co_return done;
    }
    co_return failure(id, BrowserCommand::unknownActionMessage(command.action));
}

// Gives nothing when the page is gone, its view is hidden or empty, or the grab yields no image;
// the caller turns all of these into one message.
QCoro::Task<std::optional<ui::ImageEncoder::Encoded>> BrowserController::screenshot(QPointer<BrowserPage> page)
{
    if (!page)
        co_return std::nullopt;
    QWidget *view = page->view();
    if (!view || !view->isVisible() || view->size().isEmpty())
        co_return std::nullopt;
    // The viewport, asked apart from the page's own scripts; a page that does not answer in
    // time (its scripts hold it) is pictured whole.
    const std::optional<QVariant> size = co_await page->evaluateWithin(
        QStringLiteral("[window.innerWidth, window.innerHeight]"), web::applicationWorld, browserTimings.pictureDeadline);
    // Fetched again, because the page may have been destroyed or its view hidden during the wait.
    view = page ? page->view() : nullptr;
    if (!view || !view->isVisible())
        co_return std::nullopt;
    QRect region = view->rect();
    // No answer becomes an empty list, which fails the size test and leaves the whole view. With a
    // view of 800 by 600 and an answer of 640 and 700, the picture is 640 by 600: the region never
    // grows beyond the view.
    const QVariantList pair = size.value_or(QVariant()).toList();
    if (pair.size() == 2 && pair[0].canConvert<double>() && pair[1].canConvert<double>())
        region = region.intersected(QRect(0, 0, int(pair[0].toDouble()), int(pair[1].toDouble())));
    const QImage image = view->grab(region).toImage();
    if (image.isNull())
        co_return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The encoding runs off the main thread, on the bytes only.
    const auto encoded = co_await ui::ImageEncoder::encode(png, QStringLiteral("browser"));
    co_return encoded;
}

} // namespace quorvel
