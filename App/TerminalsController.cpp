// The application state's terminal half: opening, naming, splitting and closing the shell
// sessions behind toolbox terminal tabs, keeping them out of the session lists, and the
// once-a-second reconcile with the sessions the computers report.

#include "App/TerminalsController.h"

#include "App/CommandFailures.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/LinksWatch.h"

#include "App/TakenSessionNames.h"
#include "App/ToolboxController.h"
#include "Link/SessionNames.h"
#include "Features/Terminal/Views/ToolboxTerminalViews.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QScopedValueRollback>

#include <algorithm>

namespace quorvel {

namespace {

bool isTerminalTab(const ToolTab &tab)
{
    return tab.tool == Tool::terminal && tab.id.has_value();
}

// The pane that has the keyboard, with its tab.
struct FocusedPane {
    QString session;
    QString group;
    ToolTab tab;
};

std::optional<FocusedPane> focusedPane(const TerminalsController &app)
{
    const auto entry = app.toolboxTerminals()->focused();
    if (!entry)
        return std::nullopt;
    const auto tab = app.terminalTab(entry->sessionId, entry->group);
    if (!tab)
        return std::nullopt;
    return FocusedPane {entry->sessionId, entry->group, *tab};
}

} // namespace

TerminalsController::TerminalsController(Links &links, Selection &selection, Presentation &presentation,
                                         CommandFailures &failures, ToolboxStore &browsers, ToolboxController &toolbox,
                                         QObject *parent)
    : QObject(parent), m_links(links), m_selection(selection), m_presentation(presentation), m_failures(failures),
      m_toolboxStore(browsers), m_toolbox(toolbox), m_toolboxTerminals(new ToolboxTerminalViews(this))
{
    connect(this, &TerminalsController::splitRefused, this, [] { QApplication::beep(); });
    // The session lists leave these shells out; the set follows the layouts as they change,
    // before any view hears of the change.
    m_links.setTerminalSessions(terminalSessionIds());
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, [this] { m_links.setTerminalSessions(terminalSessionIds()); });
}

bool TerminalsController::canOpenTerminal(const QString &group) const
{
    const MacLink *link = m_links.linkForGroup(group);
    if (!link || !link->streamsTerminal())
        return false;
    const auto &agents = link->agents().agents;
    return std::any_of(agents.begin(), agents.end(), [](const AgentInfo &a) { return a.kind == AgentKind::shell(); });
}

QString TerminalsController::terminalName(const QString &cwd, const QSet<QString> &taken)
{
    QString folder = cwd;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QString last = folder == QLatin1String("/") ? folder : folder.section(QLatin1Char('/'), -1);
    if (last.isEmpty())
        last = QStringLiteral("home");
    return uniqueSessionName(last + QStringLiteral("-terminal"), taken);
}

ToolKindActions TerminalsController::toolActions()
{
    ToolKindActions actions;
    // The terminal's own group is the toolbox's focused one, which it reads itself.
    actions.show = [this](const QString &) { showTerminal(); };
    actions.newTab = [this](const QString &group, const std::optional<BoxRef> &box) {
        // The tab comes once the computer made its shell session.
        newTerminal(group, box);
        return std::optional<ToolTab>();
    };
    actions.close = [this](const ToolTab &tab, const QString &group) { killTerminalSessions(tab, group); };
    return actions;
}

void TerminalsController::closeTabQuietly(const ToolTab &tab, const QString &group)
{
    const auto quiet = m_failures.endingQuietly();
    m_toolbox.closeTab(tab, group);
}

void TerminalsController::showTerminal()
{
    const auto group = m_toolbox.focusedGroup();
    if (!group)
        return;
    for (const ToolTab &tab : m_toolboxStore.state(*group).layout().allTabs())
        if (tab.tool == Tool::terminal) {
            m_toolboxStore.show(tab, *group);
            m_toolbox.reveal(tab, *group);
            m_presentation.setBrowserFocused(true);
            return;
        }
    newTerminal(*group);
}

void TerminalsController::terminalRefused(MacLink *link, const QString &title, const QString &sentence)
{
    link->setLastError(sentence);
    m_presentation.setToolProblem(Presentation::ToolProblem {title, sentence});
}

void TerminalsController::newTerminal(const QString &group, const std::optional<BoxRef> &box)
{
    MacLink *link = m_links.linkForGroup(group);
    if (!link)
        return;
    std::vector<Session> live;
    for (const Session &s : link->sessions())
        if (s.status != SessionStatus::gone && groupKey(s) == group)
            live.push_back(s);
    if (live.empty())
        return;
    Session source = live.front();
    for (const Session &s : live)
        if (m_selection.selection() && s.id == *m_selection.selection())
            source = s;
    const QString name = terminalName(source.cwd, takenBy(link));
    auto task = [](QPointer<TerminalsController> self, QPointer<MacLink> link, Session source, QString name, QString group,
                   std::optional<BoxRef> box) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await link->createSession(name, source.cwd, AgentKind::shell(), source.group);
        if (!self || !link)
            co_return;
        // A failure leaves no tab; its sentence is the link's last error, and the window shows it.
        if (result.kind == MacLink::CreateResult::Kind::failed) {
            self->terminalRefused(link, QStringLiteral("Couldn\u2019t open a terminal"), result.text);
            co_return;
        }
        const ToolTab tab {Tool::terminal, result.text};
        if (box) {
            const ToolBox *b = self->m_toolboxStore.state(group).layout().box(*box);
            self->m_toolboxStore.drop(tab, ToolDropTarget::strip(*box, b ? qsizetype(b->tabs.size()) : 0), group, QString());
        } else {
            self->m_toolboxStore.show(tab, group);
        }
        self->m_toolbox.reveal(tab, group);
        if (self->m_selection.designGroup() == group)
            self->m_selection.setDesignGroup(std::nullopt);
        self->m_presentation.setBrowserFocused(true);
    };
    task(QPointer<TerminalsController>(this), QPointer<MacLink>(link), source, name, group, box);
}

QStringList TerminalsController::terminalSessions(const ToolTab &tab, const QString &group) const
{
    if (!isTerminalTab(tab))
        return {};
    QStringList panes {*tab.id};
    panes << m_toolboxStore.terminalSplits(tab, group);
    return panes;
}

std::optional<ToolTab> TerminalsController::terminalTab(const QString &sessionId, const QString &group) const
{
    for (const ToolTab &tab : m_toolboxStore.state(group).layout().allTabs())
        if (terminalSessions(tab, group).contains(sessionId))
            return tab;
    return std::nullopt;
}

std::set<QString> TerminalsController::terminalSessionIds() const
{
    std::set<QString> ids;
    for (const auto &[group, state] : m_toolboxStore.states())
        for (const ToolTab &tab : state.layout().allTabs())
            for (const QString &id : terminalSessions(tab, group))
                ids.insert(id);
    for (auto it = m_ending.begin(); it != m_ending.end();) {
        if (m_links.linkForSession(*it)) {
            ids.insert(*it);
            ++it;
        } else {
            it = m_ending.erase(it);
        }
    }
    return ids;
}

void TerminalsController::splitTerminal(const ToolTab &tab, const QString &group, const std::optional<QString> &beside)
{
    const QStringList panes = terminalSessions(tab, group);
    if (panes.isEmpty())
        return;
    MacLink *link = m_links.linkForSession(panes.front());
    if (!link)
        return;
    const double height = m_toolboxTerminals->height(panes);
    if (height != 0 && height / double(panes.size() + 1) < kMinPaneHeight) {
        emit splitRefused();
        return;
    }
    const QString anchor = beside && panes.contains(*beside) ? *beside : panes.back();
    std::optional<Session> source = link->session(anchor);
    if (!source)
        source = link->session(panes.front());
    if (!source)
        return;
    const QString name = terminalName(source->cwd, takenBy(link));
    auto task = [](QPointer<TerminalsController> self, QPointer<MacLink> link, Session source, QString name, QString group,
                   QString anchor) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await link->createSession(name, source.cwd, AgentKind::shell(), source.group);
        if (!self || !link)
            co_return;
        // A failure leaves no split; its sentence is the link's last error, and the window shows it.
        if (result.kind == MacLink::CreateResult::Kind::failed) {
            self->terminalRefused(link, QStringLiteral("Couldn\u2019t split the terminal"), result.text);
            co_return;
        }
        // The tab may have closed, or taken a new id, meanwhile.
        const auto now = self->terminalTab(anchor, group);
        if (!now) {
            self->m_failures.endSessionQuietly(link, result.text);
            co_return;
        }
        // Recorded first: the new pane's view, built as the split lands, takes the keyboard.
        self->terminalFocus[*now->id] = result.text;
        self->m_toolboxStore.addSplit(result.text, *now->id, anchor, group);
        self->m_presentation.setBrowserFocused(true);
    };
    task(QPointer<TerminalsController>(this), QPointer<MacLink>(link), *source, name, group, anchor);
}

bool TerminalsController::splitFocusedTerminal()
{
    const auto focused = focusedPane(*this);
    if (!focused)
        return false;
    splitTerminal(focused->tab, focused->group, focused->session);
    return true;
}

void TerminalsController::splitFrontTerminal()
{
    if (splitFocusedTerminal())
        return;
    const auto group = m_toolbox.focusedGroup();
    const auto front = m_toolbox.frontToolTab();
    if (!group || !front || front->tab.tool != Tool::terminal)
        return;
    const auto it = terminalFocus.find(front->tab.id.value_or(QString()));
    splitTerminal(front->tab, front->group, it != terminalFocus.end() ? std::optional(it->second) : std::nullopt);
}

bool TerminalsController::closeFocusedTerminalPane()
{
    const auto focused = focusedPane(*this);
    if (!focused)
        return false;
    const QStringList panes = terminalSessions(focused->tab, focused->group);
    const qsizetype at = panes.indexOf(focused->session);
    if (panes.size() < 2 || at < 0)
        return false;
    const QString neighbour = at > 0 ? panes.at(at - 1) : panes.at(1);
    m_ending.insert(focused->session);
    const ToolTab now = m_toolboxStore.removeSplit(focused->session, focused->tab, focused->group);
    terminalFocus[now.id.value_or(QString())] = neighbour;
    if (MacLink *link = m_links.linkForSession(focused->session))
        link->killSession(focused->session);
    m_toolboxTerminals->focus(neighbour);
    return true;
}

void TerminalsController::killTerminalSessions(const ToolTab &tab, const QString &group)
{
    for (const QString &id : terminalSessions(tab, group)) {
        m_ending.insert(id);
        m_failures.endSession(m_links.linkForSession(id), id);
    }
    m_toolboxStore.clearSplits(tab, group);
}

void TerminalsController::reconcileTerminals()
{
    const std::vector<MacLink *> links = m_links.linksShownFirst();
    // Visit a copy: closing tabs changes the store's states.
    const auto states = m_toolboxStore.states();
    for (const auto &[group, state] : states) {
        // Whether a connected computer lists any session of the group.
        bool groupListed = false;
        for (MacLink *l : links)
            if (l->isConnected())
                for (const Session &s : l->sessions())
                    groupListed = groupListed || groupKey(s) == group;
        for (const ToolTab &tab : state.layout().allTabs()) {
            const QStringList panes = terminalSessions(tab, group);
            if (panes.isEmpty())
                continue;
            QStringList ended;
            for (const QString &id : panes) {
                // Ended only when no computer lists it live: gone where it is listed, or
                // unlisted while a connected computer lists the group.
                bool listed = false;
                bool live = false;
                for (MacLink *l : links)
                    if (const auto s = l->session(id)) {
                        listed = true;
                        live = live || s->status != SessionStatus::gone;
                    }
                if (!live && (listed || groupListed))
                    ended << id;
            }
            if (ended.isEmpty())
                continue;
            if (ended.size() == panes.size()) {
                closeTabQuietly(tab, group);
                continue;
            }
            const auto focused = m_toolboxTerminals->focused();
            const qsizetype first = panes.indexOf(ended.front());
            std::optional<QString> survivor;
            if (first > 0)
                survivor = panes.at(first - 1);
            else
                for (const QString &id : panes)
                    if (!ended.contains(id)) {
                        survivor = id;
                        break;
                    }
            ToolTab now = tab;
            for (const QString &d : ended) {
                now = m_toolboxStore.removeSplit(d, now, group);
                m_failures.endSessionQuietly(m_links.linkForSession(d), d);
            }
            if (focused && ended.contains(focused->sessionId) && survivor) {
                terminalFocus[now.id.value_or(QString())] = *survivor;
                m_toolboxTerminals->focus(*survivor);
            }
        }
    }
}

void TerminalsController::startTerminalWatch()
{
    delete m_watch;
    m_watch = new LinksWatch(&m_links, [this] { reconcileTerminals(); }, this);
    m_watch->alsoWatch(&m_toolboxStore, &ToolboxStore::statesChanged);
}

} // namespace quorvel
