// The plan actions of the application state: the lookups behind a plan tab, opening it,
// answering the agent's plan prompt, and the watcher that opens the plan tab of every session
// that starts planning.

#include "App/AppState.h"
#include "App/TakenSessionNames.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Features/Launcher/Model/SessionNames.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Plans/Model/PlanMarkdown.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Link/MacLink.h"
#include "Protocol/SessionTexts.h"
#include "Protocol/Characters.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Looks up, opens and answers plans, all by the session id that a plan tab carries as its own id.
// Building or designing in the same session answers the agent's open plan prompt with a yes; the
// new-session variants go through handPlanToNewSession, which puts the plan's text in a fresh
// prompt and refuses the old one afterwards. startCanvasBuild is the shared last step that creates
// the session, selects it and enqueues the prompt. Apart from these, a repeating timer calls
// showNewPlans, which keeps the plans it has handled in plansShown.
std::optional<QString> planTabSession(const ToolTab &tab)
{
    return tab.tool == Tool::plan && tab.id ? tab.id : std::nullopt;
}

} // namespace

std::optional<Session> AppState::planSession(const ToolTab &tab) const
{
    const auto id = planTabSession(tab);
    if (!id)
        return std::nullopt;
    MacLink *l = link(*id);
    return l ? l->session(*id) : std::nullopt;
}

std::optional<PlanFile> AppState::planFile(const ToolTab &tab) const
{
    const auto id = planTabSession(tab);
    if (!id)
        return std::nullopt;
    MacLink *l = link(*id);
    if (!l || !l->plans())
        return std::nullopt;
    const auto &files = l->plans()->files();
    const auto it = files.find(*id);
    return it == files.end() ? std::nullopt : std::optional<PlanFile>(it->second);
}

// Falls back step by step: the title found in the plan's text, the session's title, the session's
// name, then the plain word.
QString AppState::planTitle(const ToolTab &tab) const
{
    if (const auto file = planFile(tab))
        if (const auto title = planSummary(file->text).title)
            return planTitleWithoutPrefix(*title);
    if (const auto session = planSession(tab))
        return session->title.value_or(session->name);
    return QStringLiteral("Plan");
}

std::optional<Prompt> AppState::planPrompt(const QString &sessionId) const
{
    MacLink *l = link(sessionId);
    if (!l)
        return std::nullopt;
    const auto prompt = l->prompts().prompt(sessionId);
    // A session's open prompt can be of another kind; the methods that answer through this one
    // must not reply to that by mistake.
    return prompt && prompt->kind == Prompt::Kind::plan ? prompt : std::nullopt;
}

bool AppState::showsPlan(const Session &session) const
{
    const std::optional<QString> focused = focusedGroup();
    if (!focused || *focused != groupKey(session))
        return false;
    const auto front = frontToolTab();
    return front && front->tab.tool == Tool::plan && front->tab.id == session.id;
}

bool AppState::isLocalSession(const QString &sessionId) const
{
    MacLink *l = link(sessionId);
    // An id that no link holds counts as local just when there is no local link either.
    return l ? l == m_localLink : m_localLink == nullptr;
}

QString AppState::planLocation(const PlanFile &file)
{
    return homeShortened(file.path());
}

void AppState::openPlan(const Session &session)
{
    const QString group = groupKey(session);
    const ToolTab tab {Tool::plan, session.id};
    m_browsers->show(tab, group);
    reveal(tab, group);
}

void AppState::buildPlan(const QString &sessionId, PlanBuild build)
{
    // The prompt is looked up at the moment of the action, so a plan already answered elsewhere
    // makes this do nothing.
    const auto prompt = planPrompt(sessionId);
    MacLink *l = link(sessionId);
    if (prompt && l)
        l->answer(*prompt, true, std::nullopt, std::nullopt, build, std::nullopt);
}

namespace {

const auto designNote = QStringLiteral(
    "Don't build this yet. First design it on the canvas below: draw the screens and states this plan describes as boards there, "
    "and don't change any code.\n\n");

} // namespace

void AppState::buildPlanInNewSession(const QString &sessionId)
{
    handPlanToNewSession(sessionId, false);
}

void AppState::designPlanInNewSession(const QString &sessionId)
{
    handPlanToNewSession(sessionId, true);
}

void AppState::handPlanToNewSession(const QString &sessionId, bool design)
{
    MacLink *l = link(sessionId);
    const auto session = l ? l->session(sessionId) : std::nullopt;
    const auto file = planFile(ToolTab {Tool::plan, sessionId});
    if (!l || !session || !file)
        return;
    QString prompt = (design ? QStringLiteral("Design this plan on the canvas: draw the screens and states it describes as boards, "
                                              "and don't change any code.")
                             : QStringLiteral("Build this plan."))
        + QStringLiteral(" It is in ") + planLocation(*file) + QStringLiteral(":") + QStringLiteral("\n\n") + file->text;
    if (design) {
        // The canvas comes first because groupCanvasBlock reads the group's canvas tab to name it
        // and number the next revision.
        const QString group = groupKey(*session);
        showOrAddCanvas(group);
        prompt += QStringLiteral("\n\n") + groupCanvasBlock(group);
    }
    const QString feedback = design ? QStringLiteral("I'm designing this plan in a new session, so stop here and don't build it.")
                                    : QStringLiteral("I'm building this plan in a new session, so stop here and don't build it.");
    // The old prompt is refused only once the new session exists, so that a failed creation
    // leaves the agent's question open.
    QPointer<AppState> self(this);
    startCanvasBuild(*session, l, prompt, [self, sessionId, feedback](bool created) {
        if (!self || !created)
            return;
        // Link and prompt are looked up afresh, since both may have changed while the session was
        // being created. A prompt answered meanwhile is left alone.
        MacLink *holder = self->link(sessionId);
        if (const auto open = self->planPrompt(sessionId); open && holder)
            holder->answer(*open, false, std::nullopt, feedback);
    });
}

// The prompt is answered with a yes, and the note that goes along holds the agent back from
// building. Without a session there is no group to show a canvas in, so nothing is answered.
void AppState::designPlan(const QString &sessionId)
{
    const auto prompt = planPrompt(sessionId);
    MacLink *l = link(sessionId);
    const auto session = l ? l->session(sessionId) : std::nullopt;
    if (!prompt || !session)
        return;
    const QString group = groupKey(*session);
    showOrAddCanvas(group);
    // Named after the canvas is shown, so a canvas made just now is the one the note names.
    l->answer(*prompt, true, std::nullopt, std::nullopt, std::nullopt, designNote + groupCanvasBlock(group));
}

void AppState::showOrAddCanvas(const QString &group)
{
    if (const auto tab = canvasTab(group)) {
        m_browsers->show(*tab, group);
        reveal(*tab, group);
    } else if (remoteCanvasLink(group)) {
        // A paired computer names a new canvas only once asked: the design goes to the
        // project's own canvas there, shown now.
        const ToolTab shared {Tool::canvas, std::nullopt};
        m_browsers->show(shared, group);
        reveal(shared, group);
    } else {
        addCanvas(group);
    }
}

QString AppState::groupCanvasBlock(const QString &group)
{
    const auto tab = canvasTab(group);
    // A canvas tab without an id stands in when the group has no tab of its own; the block then
    // carries no canvas name. With no folder the block is empty and the caller's text goes out
    // without it.
    const auto folder = canvasFolder(tab.value_or(ToolTab {Tool::canvas, std::nullopt}), group);
    if (!folder)
        return QString();
    return designCanvasBlock(*folder, nextRevision(canvasBoards(group, tab.value_or(ToolTab {Tool::canvas, std::nullopt}))),
                             tab ? std::optional(canvasName(group, *tab)) : std::nullopt);
}

// Refuses the open plan with the person's words as feedback. The result tells the caller whether
// the link took the answer.
bool AppState::sendPlanFeedback(const QString &text, const QString &sessionId)
{
    const auto prompt = planPrompt(sessionId);
    MacLink *l = link(sessionId);
    // Not connected, the composer keeps the text as a prompt to send later; no answer fails.
    if (!prompt || !l || !l->isConnected())
        return false;
    const QString trimmed = text.trimmed();
    // Text of nothing but spaces still refuses the plan, with no feedback attached. Longer text is
    // cut to its first 2000 characters.
    const std::optional<QString> feedback = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(firstCharacters(trimmed, 2000));
    return l->answer(*prompt, false, std::nullopt, feedback);
}

// Creates a session with the given one's folder, agent and group, then selects it and enqueues the
// prompt. The callback gets true when the session was created and both the state and the link
// outlived the wait. A null link returns before the callback, so callers check the link first.
void AppState::startCanvasBuild(const Session &session, MacLink *link, const QString &prompt, std::function<void(bool)> done)
{
    if (!link)
        return;
    const QString name = uniqueSessionName(session.cwd, takenBy(link));
    QPointer<AppState> self(this);
    QPointer<MacLink> on(link);
    // The lambda captures nothing on purpose: it is a temporary that is destroyed once the
    // coroutine first suspends, and captures would go with it. By-value parameters are copied into
    // the coroutine's frame and last until it ends.
    [](QPointer<AppState> self, QPointer<MacLink> on, QString name, Session like, QString prompt,
       std::function<void(bool)> done) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await on->createSession(name, like.cwd, like.agent, like.group, std::nullopt);
        const bool created = result.kind == MacLink::CreateResult::Kind::created;
        if (self && on && created) {
            self->setSelection(result.text);
            on->enqueue(result.text, prompt);
        } else if (self && !created) {
            // The plan or canvas stays as it was; the window says why nothing started.
            self->setToolProblem(ToolProblem {QStringLiteral("Couldn\u2019t start the new session"), result.text});
        }
        // Runs after a failure too, so a caller can tell that nothing started.
        if (done)
            done(created && self && on);
    }(self, on, name, session, prompt, std::move(done));
}

void AppState::startPlanWatcher()
{
    // A second start replaces the first watcher. The old handle is cancelled and the old timer,
    // found by its object name, is deleted later; should it still tick before that, its lambda
    // sees the cancelled handle and does not open plans.
    if (planWatcher)
        planWatcher->cancel();
    if (auto *old = findChild<QTimer *>(QStringLiteral("planWatcher"), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    const TaskHandle handle;
    planWatcher = handle;
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("planWatcher"));
    timer->setInterval(std::chrono::milliseconds(planWatchPeriod));
    connect(timer, &QTimer::timeout, this, [this, timer, handle] {
        if (handle.isCancelled()) {
            timer->deleteLater();
            return;
        }
        showNewPlans();
    });
    timer->start();
    // The first look happens at once, not one period later.
    showNewPlans();
}

void AppState::showNewPlans()
{
    for (MacLink *l : allLinks()) {
        if (!l || !l->plans() || !l->plans()->isOffered())
            continue;
        // Held as a copy, so that changes to the link's list while a plan opens cannot disturb the
        // loop.
        const std::vector<Session> sessions = l->sessions();
        for (const Session &s : sessions) {
            if (s.status == SessionStatus::gone || !s.plan || !s.plan->file || !s.plan->planning)
                continue;
            // The key joins session and file, so a plan opens once but a new file of the same
            // session opens again: after "s1/a.md", "s1/b.md" is still new. It is recorded before
            // the tab check, so a plan tab the person closes does not come back at the next tick.
            const QString key = s.id + QLatin1Char('/') + *s.plan->file;
            if (plansShown.count(key))
                continue;
            plansShown.insert(key);
            const ToolTab tab {Tool::plan, s.id};
            const std::vector<ToolTab> tabs = m_browsers->state(groupKey(s)).layout().allTabs();
            // A plan tab that is already in the group's layout is left where it is, not brought to
            // the front.
            if (std::find(tabs.begin(), tabs.end(), tab) != tabs.end())
                continue;
            openPlan(s);
        }
    }
}

} // namespace quorvel
