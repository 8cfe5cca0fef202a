// The selection, the panes' weights and the reaction to a changed session list.

#include "App/Selection.h"

#include "App/CommandFailures.h"
#include "App/Links.h"
#include "App/Presentation.h"
#include "App/TakenSessionNames.h"

#include "Features/Feed/Views/PaneHost.h"
#include "Features/Sidebar/Model/GroupOrderStore.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Link/LinkRecords.h"
#include "Link/MacLink.h"
#include "Link/SessionNames.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

namespace quorvel {

// The ids that a new session's name must avoid. An ended session no longer holds its id, so that
// name can be used again. The link must not be null; callers test it first.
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
    // With no active window the focus is taken as null, and the cast of null gives false.
    QWidget *focus = QApplication::activeWindow() ? QApplication::focusWidget() : nullptr;
    return qobject_cast<QLineEdit *>(focus) != nullptr;
}

bool hasClaudeDesktop()
{
    // There is no Claude desktop application to hand a session to on Linux.
    return false;
}

// Returns the reason a handoff can't happen, or nothing when it can. An ended session is reported
// before a missing application.
std::optional<QString> desktopHandoffProblem(const Session &session, bool installed)
{
    if (session.status == SessionStatus::gone)
        return QStringLiteral("The session has ended");
    if (!installed)
        return QStringLiteral("Claude Desktop is not available on this computer");
    return std::nullopt;
}

} // namespace

Selection::Selection(Links &links, Presentation &presentation, GroupOrderStore &groupOrders, CommandFailures &failures,
                     QObject *parent)
    : QObject(parent), m_links(links), m_presentation(presentation), m_groupOrders(groupOrders), m_failures(failures)
{
}

// The effect sees the new value already stored and runs even when the value is the same as before.
// Choosing a session again therefore still closes a preview and reaches the listeners of
// `selectionWritten`.
void Selection::setSelection(const std::optional<QString> &value)
{
    storeWithEffect(m_selection, value, this, &Selection::selectionChanged, [this] {
        Q_EMIT selectionWritten(m_selection, isKeepingSelection);
        // A selected session replaces the preview, but clearing the selection leaves the preview
        // alone, so a preview can stand without a selection.
        if (m_selection)
            setPreviewing(std::nullopt);
        // An expanded pane survives only while it is the selected one: with A expanded, selecting
        // B collapses it and selecting A again keeps it.
        if (m_expandedPane != m_selection)
            setExpandedPane(std::nullopt);
        // Automatic moves and stepping through the recent sessions must not reorder the recent
        // list. While cycling, a touch would shuffle the very order being stepped through.
        if (m_selection && !isKeepingSelection && !isCyclingRecent)
            recentSessions.touch(*m_selection);
    });
}

void Selection::setPreviewing(const std::optional<QString> &value)
{
    storeWithEffect(m_previewing, value, this, &Selection::previewingChanged, [this] { Q_EMIT previewWritten(m_previewing); });
}

void Selection::select(const std::optional<QString> &sessionId)
{
    setSelection(sessionId);
    // Taking the keyboard now would interrupt the typing, for example in a search or rename field.
    if (isEditingTextField())
        return;
    m_presentation.bumpComposerFocusRequest();
}

std::optional<Session> Selection::selectedSession() const
{
    MacLink *link = m_links.shownLink();
    if (!m_selection || !link)
        return std::nullopt;
    for (const Session &session : link->sessions())
        if (session.id == *m_selection && session.status != SessionStatus::gone)
            return session;
    return std::nullopt;
}

// Unlike selectedSession(), this also finds a session that has ended but is still listed, so its
// folder, agent and group can still be used.
std::optional<Session> Selection::selectedListedSession() const
{
    MacLink *link = m_links.shownLink();
    if (!m_selection || !link)
        return std::nullopt;
    for (const Session &session : link->sessions())
        if (session.id == *m_selection)
            return session;
    return std::nullopt;
}

std::vector<Session> Selection::selectedGroupSessions() const
{
    MacLink *link = m_links.shownLink();
    if (!link || !m_selection)
        return {};
    return m_links.withoutTerminalSessions(SessionGroup::membersOf(*m_selection, link->sessions()));
}

// True as soon as one member's agent reports activity. No link or no listed members also gives
// true, so the view mode is offered by default; false needs a group in which no agent reports it.
bool Selection::selectedGroupOffersActivity() const
{
    MacLink *link = m_links.shownLink();
    const std::vector<Session> group = selectedGroupSessions();
    if (!link || group.empty())
        return true;
    for (const Session &session : group) {
        for (const AgentInfo &agent : link->agents().agents) {
            if (agent.kind == session.agent) {
                if (agent.activity == true)
                    return true;
                // Only the first entry of this agent's kind counts; the search goes on with the
                // next session.
                break;
            }
        }
    }
    return false;
}

std::optional<QString> Selection::selectedGroup() const
{
    if (!m_selection)
        return std::nullopt;
    if (const auto session = selectedListedSession())
        return groupKey(*session);
    // A selected id that is not in the list, such as one just created, stands as its own group
    // key.
    return m_selection;
}

void Selection::trackWaitingSessions()
{
    // The watcher has to exist before noteWaitingSessions(), which uses it without a test. A
    // second call reuses it.
    if (!m_waitingWatcher)
        m_waitingWatcher = new Watcher([this] { noteWaitingSessions(); }, this);
    noteWaitingSessions();
}

// Runs at the start and again on each watched change. It compares the sessions that need the
// person now with those from the last run, then sets up the watches anew.
void Selection::noteWaitingSessions()
{
    std::set<QString> wanting;
    for (MacLink *link : m_links.allLinks())
        for (const Session &session : link->sessions())
            if (session.status != SessionStatus::gone
                && (session.status == SessionStatus::waiting || link->prompts().prompt(session.id)))
                wanting.insert(session.id);
    // Only newcomers are touched: if A was waiting before and A and B are now, only B moves in the
    // recent order. Touching A on each change would keep pulling it forward.
    for (const QString &id : wanting)
        if (!wantingSessions.count(id))
            recentSessions.touch(id);
    wantingSessions = std::move(wanting);

    // The links come and go: watch the ones there are now.
    m_waitingWatcher->stop();
    m_waitingWatcher->watch(&m_links, &Links::localLinkChanged);
    m_waitingWatcher->watch(&m_links, &Links::remoteLinksChanged);
    for (MacLink *link : m_links.allLinks()) {
        m_waitingWatcher->watch(link, &MacLink::sessionsChanged);
        m_waitingWatcher->watch(link, &MacLink::promptsChanged);
    }
}

std::optional<std::vector<double>> Selection::weights(const std::vector<QString> &sessionIds) const
{
    return PaneHost::weightsOf(m_paneWeights, sessionIds);
}

// Merges into the kept weights, so panes not named keep theirs. Pairs are taken up to the shorter
// list: three weights with two ids store two. Each stored pair sends its own paneWeightsChanged.
void Selection::setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &sessionIds)
{
    setExpandedPane(std::nullopt);
    for (size_t i = 0; i < weights.size() && i < sessionIds.size(); ++i)
        changePaneWeights([&](auto &map) { map[sessionIds[i]] = weights[i]; });
}

// Removes the entries instead of writing equal weights, so weights() treats these panes as having
// none kept.
void Selection::resetPaneWeights(const std::vector<QString> &sessionIds)
{
    setExpandedPane(std::nullopt);
    for (const QString &id : sessionIds)
        changePaneWeights([&](auto &map) { map.erase(id); });
}

void Selection::newSessionHere()
{
    MacLink *link = m_links.shownLink();
    const std::optional<Session> selected = selectedListedSession();
    if (!link || !selected) {
        m_presentation.setCreatingSession(true);
        return;
    }
    const QString name = uniqueSessionName(selected->cwd, takenBy(link));
    // As the coroutine outlives this call, it takes copies of the session and name and guarded
    // pointers, and captures nothing. `self` is tested after the wait, since the selection may be
    // gone by then.
    auto task = [](QPointer<Selection> self, QPointer<MacLink> link, Session session, QString name) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await link->createSession(name, session.cwd, session.agent, session.group);
        if (!self)
            co_return;
        if (result.kind == MacLink::CreateResult::Kind::created)
            self->setSelection(result.text);
        else
            self->m_presentation.setCreatingSession(true);
    };
    task(QPointer<Selection>(this), QPointer<MacLink>(link), *selected, name);
}

// The conversation is taken by value so that it lives in the coroutine's frame across the wait.
// The session starts in the conversation's own folder, without a group, and with a default agent
// if none was recorded.
QCoro::Task<std::optional<QString>> Selection::resumeConversation(Conversation conversation)
{
    QPointer<Selection> self(this);
    QPointer<MacLink> link = m_links.shownLink();
    if (!link)
        co_return QStringLiteral("Not connected.");
    const QString name = resumedSessionName(conversation, takenBy(link));
    const MacLink::CreateResult result = co_await link->createSession(
        name, conversation.cwd, conversation.agent.value_or(AgentKind::claude()), std::nullopt, conversation.id);
    if (result.kind == MacLink::CreateResult::Kind::failed)
        co_return result.text;
    // If the window's selection has gone meanwhile, the resume still counts as a success; there is
    // just nothing left to select.
    if (self)
        self->setSelection(result.text);
    co_return std::nullopt;
}

void Selection::openInClaudeDesktop(const Session &session, MacLink *link)
{
    // Only sessions of this computer can be handed over, which is why finishDesktopHandoffs() can
    // use the local link for each id it finds.
    if (!link || link != m_links.localLink())
        return;
    if (session.agent != AgentKind::claude())
        return;
    if (desktopHandoffProblem(session, hasClaudeDesktop()))
        return;
    link->enqueue(session.id, QStringLiteral("/desktop"));
    // Remembers the id until finishDesktopHandoffs() sees the session ended or no longer listed.
    changeMovingToClaudeDesktop([&](auto &set) { set.insert(session.id); });
}

void Selection::finishDesktopHandoffs(const std::vector<Session> &current)
{
    // A copy, because the loop erases from the member set and would otherwise invalidate its own
    // iterator.
    const std::set<QString> moving = m_movingToClaudeDesktop;
    for (const QString &id : moving) {
        const Session *found = nullptr;
        for (const Session &session : current)
            if (session.id == id) {
                found = &session;
                break;
            }
        if (!found) {
            changeMovingToClaudeDesktop([&](auto &set) { set.erase(id); });
        } else if (found->status == SessionStatus::gone) {
            // The id is dropped before the session is ended, so a later list that still shows it
            // as gone doesn't end it twice.
            changeMovingToClaudeDesktop([&](auto &set) { set.erase(id); });
            m_failures.endSessionQuietly(m_links.localLink(), id);
        }
    }
}

// Tries three things in turn: keep the selection if its id is still listed, even as ended; move to
// a neighbour of the vanished session; take the first member of the first group. With nothing
// selected, it goes straight to the last.
void Selection::reconcileSelection(const std::vector<Session> &current, const std::vector<Session> &previous)
{
    isKeepingSelection = true;
    // Resets the flag on each of the returns below. Left set, it would stop later choices by the
    // person from reaching the recent order.
    const auto finish = qScopeGuard([this] { isKeepingSelection = false; });

    if (m_selection) {
        for (const Session &session : current)
            if (session.id == *m_selection)
                return;
        // The vanished session's place and group are known only from the previous list, so the
        // neighbour is worked out from its old record.
        for (const Session &old : previous) {
            if (old.id != *m_selection)
                continue;
            if (const auto replacement = SessionGroup::neighbor(old, current)) {
                setSelection(replacement->id);
                return;
            }
            break;
        }
    }
    // The groups are put in the order kept for the shown computer first, so the fallback is the
    // first group in that order and not merely the first in the list.
    const std::vector<SessionGroup> groups = orderGroups(SessionGroup::groups(current), m_groupOrders.order(m_links.shownLink()));
    if (groups.empty() || groups.front().members.empty())
        setSelection(std::nullopt);
    else
        setSelection(groups.front().members.front().id);
}

} // namespace quorvel
