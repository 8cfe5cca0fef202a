// Selection, panes and view-state actions, and the reaction to a changed session list.

#include "App/AppState.h"
#include "App/ComputersController.h"
#include "App/CanvasController.h"
#include "App/TakenSessionNames.h"

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Link/SessionNames.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/System/Model/MacNotifier.h"
#include "Link/LinkRecords.h"
#include "Link/MacLink.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>

namespace quorvel {

// Keeps the selection, pane weights and sidebar in step with what the person does and with the
// session lists the links report. sessionsChanged is the entry for a new list: it updates the
// group order, sends notifications, and then repairs the selection if the list belongs to the
// shown computer. For the local computer it also settles finished design turns and desktop
// hand-offs. The actions that create sessions wait for the link and select the new session once it
// answers. This helper gives them the ids in use, leaving out ended sessions so that their names
// can be used again.
QSet<QString> takenBy(const MacLink *link)
{
    QSet<QString> ids;
    for (const Session &session : link->sessions())
        if (session.status != SessionStatus::gone)
            ids.insert(session.id);
    return ids;
}

namespace {

// A one-line text field of the active window is being edited.
bool isEditingTextField()
{
    QWidget *focus = QApplication::activeWindow() ? QApplication::focusWidget() : nullptr;
    return qobject_cast<QLineEdit *>(focus) != nullptr;
}

bool hasClaudeDesktop()
{
    // There is no Claude desktop application to hand a session to on Linux.
    return false;
}

std::optional<QString> desktopHandoffProblem(const Session &session, bool installed)
{
    if (session.status == SessionStatus::gone)
        return QStringLiteral("The session has ended");
    if (!installed)
        return QStringLiteral("Claude Desktop is not available on this computer");
    return std::nullopt;
}

} // namespace

void AppState::select(const std::optional<QString> &sessionId)
{
    setSelection(sessionId);
    // Selecting a session asks for focus in the composer, which would pull the keyboard away from
    // a field the person is typing in.
    if (isEditingTextField())
        return;
    bumpComposerFocusRequest();
}

void AppState::clearExpandedPane() { setExpandedPane(std::nullopt); }

std::optional<std::vector<double>> AppState::weights(const std::vector<QString> &sessionIds) const
{
    double sum = 0;
    int found = 0;
    for (const QString &id : sessionIds) {
        const auto it = m_paneWeights.find(id);
        if (it != m_paneWeights.end()) {
            sum += it->second;
            ++found;
        }
    }
    // With no stored weight at all, the caller gets nullopt and not a list of made-up equal
    // weights. This also keeps the division below from dividing by zero.
    if (found == 0)
        return std::nullopt;
    // A pane without a weight gets the mean of the known ones, so it comes in at a middling size:
    // with 1 and 3 stored and a third pane new, the result is 1, 3, 2.
    const double mean = sum / found;
    std::vector<double> out;
    out.reserve(sessionIds.size());
    for (const QString &id : sessionIds) {
        const auto it = m_paneWeights.find(id);
        out.push_back(it != m_paneWeights.end() ? it->second : mean);
    }
    return out;
}

void AppState::setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &sessionIds)
{
    setExpandedPane(std::nullopt);
    // Stops at the shorter of the two lists; ids without a weight keep what they had.
    for (size_t i = 0; i < weights.size() && i < sessionIds.size(); ++i)
        changePaneWeights([&](auto &map) { map[sessionIds[i]] = weights[i]; });
}

void AppState::resetPaneWeights(const std::vector<QString> &sessionIds)
{
    setExpandedPane(std::nullopt);
    for (const QString &id : sessionIds)
        changePaneWeights([&](auto &map) { map.erase(id); });
}

void AppState::setSidebarCollapsedByPerson(bool collapse)
{
    if (collapse == looksSidebarCollapsed())
        return;
    // While the shown computer has no sessions, a separate flag says whether the sidebar is shown.
    // Collapsing then clears just that flag and leaves the lasting setting alone; expanding sets
    // both.
    if (isShownComputerEmpty()) {
        setShowsEmptySidebar(!collapse);
        if (collapse)
            return;
    }
    setSidebarCollapsed(collapse);
}

void AppState::startNewGroup()
{
    setCreatingGroup(true);
    setCreatingSession(true);
}

// Starts a session like the selected one, in the same folder, with the same agent and group. With
// no link, no selection or a failed creation, it turns to the new-session form instead.
void AppState::newSessionHere()
{
    MacLink *link = m_links->shownLink();
    const std::optional<Session> selected = selectedListedSession();
    if (!link || !selected) {
        setCreatingSession(true);
        return;
    }
    const QString name = uniqueSessionName(selected->cwd, takenBy(link));
    auto task = [](QPointer<AppState> self, QPointer<MacLink> link, Session session, QString name) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await link->createSession(name, session.cwd, session.agent, session.group);
        if (!self)
            co_return;
        if (result.kind == MacLink::CreateResult::Kind::created)
            self->setSelection(result.text);
        else
            self->setCreatingSession(true);
    };
    task(QPointer<AppState>(this), QPointer<MacLink>(link), *selected, name);
}

// Returns nullopt when the conversation was resumed, otherwise the sentence that says why not.
QCoro::Task<std::optional<QString>> AppState::resumeConversation(Conversation conversation)
{
    QPointer<AppState> self(this);
    QPointer<MacLink> link = m_links->shownLink();
    if (!link)
        co_return QStringLiteral("Not connected.");
    const QString name = resumedSessionName(conversation, takenBy(link));
    const MacLink::CreateResult result = co_await link->createSession(
        name, conversation.cwd, conversation.agent.value_or(AgentKind::claude()), std::nullopt, conversation.id);
    if (result.kind == MacLink::CreateResult::Kind::failed)
        co_return result.text;
    if (self)
        self->setSelection(result.text);
    co_return std::nullopt;
}

void AppState::openInClaudeDesktop(const Session &session, MacLink *link)
{
    // A hand-off concerns this computer alone, so sessions of other links are ignored.
    if (!link || link != m_links->localLink())
        return;
    if (session.agent != AgentKind::claude())
        return;
    if (desktopHandoffProblem(session, hasClaudeDesktop()))
        return;
    link->enqueue(session.id, QStringLiteral("/desktop"));
    // The id is remembered so that finishDesktopHandoffs can end the session once it is reported
    // gone.
    changeMovingToClaudeDesktop([&](auto &set) { set.insert(session.id); });
}

void AppState::finishDesktopHandoffs(const std::vector<Session> &current)
{
    // A copy, because the loop erases from the set it is walking.
    const std::set<QString> moving = m_movingToClaudeDesktop;
    for (const QString &id : moving) {
        const Session *found = nullptr;
        for (const Session &session : current)
            if (session.id == id) {
                found = &session;
                break;
            }
        if (!found) {
            // The session has left the list, so there is nothing to end.
            changeMovingToClaudeDesktop([&](auto &set) { set.erase(id); });
        } else if (found->status == SessionStatus::gone) {
            // The id is erased before the end request, so a list change that arrives from it does
            // not handle the same hand-off twice. The request is quiet, as the person did not ask
            // for it.
            changeMovingToClaudeDesktop([&](auto &set) { set.erase(id); });
            endSessionQuietly(m_links->localLink(), id);
        }
    }
}

void AppState::sessionsChanged(MacLink *link, const std::vector<Session> &previous)
{
    if (!link)
        return;
    // A copy: the reactions below may change the link's list.
    const std::vector<Session> current = link->sessions();
    m_groupOrders->reconcile(link->id(), current, previous);
    const std::optional<QString> computerName =
        m_links->remoteLinks().empty() ? std::nullopt : std::optional<QString>(link->daemon().name);
    m_notifier->notifySessionChange(current, previous, m_isActive, computerName);
    // A change on another computer must not move the selection, which follows the shown list.
    if (m_links->shownLink() == link) {
        reconcileSelection(current, previous);
        if (!current.empty())
            setShowsEmptySidebar(false);
    }
    if (m_links->localLink() == link) {
        canvases()->noteFinishedDesignTurns(previous, current);
        finishDesktopHandoffs(current);
    }
    if (m_commandCenter->phase().isLive() && !m_commandCenter->isDemo())
        m_commandCenter->sessionsChanged();
}

void AppState::reconcileSelection(const std::vector<Session> &current, const std::vector<Session> &previous)
{
    isKeepingSelection = true;
    // The guard clears the flag on each of the early returns below.
    const auto finish = qScopeGuard([this] { isKeepingSelection = false; });

    if (m_selection) {
        // Being listed is enough: a selected session that has ended stays selected while the link
        // still lists it.
        for (const Session &session : current)
            if (session.id == *m_selection)
                return;
        for (const Session &old : previous) {
            if (old.id != *m_selection)
                continue;
            // The old record is needed to find a neighbor, since the new list no longer has the
            // session.
            if (const auto replacement = SessionGroup::neighbor(old, current)) {
                setSelection(replacement->id);
                return;
            }
            break;
        }
    }
    // Reached when nothing was selected or no neighbor was found. The choice is the first session
    // in the group order kept for the shown computer, or none if the list is empty.
    const std::vector<SessionGroup> groups = orderGroups(SessionGroup::groups(current), m_groupOrders->order(m_links->shownLink()));
    if (groups.empty() || groups.front().members.empty())
        setSelection(std::nullopt);
    else
        setSelection(groups.front().members.front().id);
}

void AppState::openSession(const QString &sessionId)
{
    // The holder's computer is shown before the selection is set, so the session is chosen within
    // the list it belongs to. An id without a holder is still selected.
    if (MacLink *holder = m_links->linkForSession(sessionId))
        m_computers->showComputer(holder->id());
    setSelection(sessionId);
}

} // namespace quorvel
