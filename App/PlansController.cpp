// The plan actions of the application: the lookups behind a plan tab, opening it,
// answering the agent's plan prompt, and the watcher that opens the plan tab of every session
// that starts planning.

#include "App/PlansController.h"

#include "App/CanvasController.h"
#include "App/LinksWatch.h"
#include "App/Selection.h"
#include "App/TakenSessionNames.h"
#include "App/ToolboxController.h"

#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Link/SessionNames.h"
#include "Features/Plans/Model/MacPlans.h"
#include "Features/Plans/Model/PlanMarkdown.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "Protocol/SessionTexts.h"
#include "Protocol/Characters.h"

#include <QDir>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>

namespace quorvel {

namespace {

// Gives an id only for a plan tab that carries one. Every other tab yields nullopt, which lets
// planSession and planFile stop before they look for a link.
std::optional<QString> planTabSession(const ToolTab &tab)
{
    return tab.tool == Tool::plan && tab.id ? tab.id : std::nullopt;
}

} // namespace

PlansController::PlansController(Links &links, Selection &selection, ToolboxStore &browsers, CanvasController &canvases,
                                 ToolboxController &toolbox)
    : m_links(links), m_selection(selection), m_toolboxStore(browsers), m_canvases(canvases), m_toolbox(toolbox)
{
}

// The returned action captures this controller, so it must not be called after the controller is
// destroyed.
ToolKindActions PlansController::toolActions()
{
    ToolKindActions actions;
    // A plan is its session's: it shows in the session's own group.
    actions.show = [this](const QString &) {
        // The argument handed to the action is ignored: the selected session decides. With no
        // selection, or a selected session without a plan, nothing opens.
        if (const auto session = m_selection.selectedSession(); session && session->plan) {
            const ToolTab tab {Tool::plan, session->id};
            // A session outside any group uses its own id as the group: group "g1" gives "g1",
            // while an ungrouped session "s1" gives "s1".
            const QString home = session->group.value_or(session->id);
            m_toolboxStore.show(tab, home);
            m_toolbox.reveal(tab, home);
        }
    };
    return actions;
}

std::optional<Session> PlansController::planSession(const ToolTab &tab) const
{
    const auto id = planTabSession(tab);
    if (!id)
        return std::nullopt;
    MacLink *l = m_links.linkForSession(*id);
    return l ? l->session(*id) : std::nullopt;
}

// Returns a separate PlanFile object, not a reference into the link's files. An id the link holds
// no file for gives nullopt, the same as a tab without a session.
std::optional<PlanFile> PlansController::planFile(const ToolTab &tab) const
{
    const auto id = planTabSession(tab);
    if (!id)
        return std::nullopt;
    MacLink *l = m_links.linkForSession(*id);
    if (!l || !l->client<MacPlans>())
        return std::nullopt;
    const auto &files = l->client<MacPlans>()->files();
    const auto it = files.find(*id);
    return it == files.end() ? std::nullopt : std::optional<PlanFile>(it->second);
}

// Tries the sources from most to least specific: the title found in the plan's text, the session's
// title, the session's name, and last a fixed word, so a tab is labelled even when its session
// can't be found.
QString PlansController::planTitle(const ToolTab &tab) const
{
    if (const auto file = planFile(tab))
        if (const auto title = planSummary(file->text).title)
            return planTitleWithoutPrefix(*title);
    if (const auto session = planSession(tab))
        return session->title.value_or(session->name);
    return QStringLiteral("Plan");
}

// A prompt of another kind counts as no prompt. The methods that answer rely on this, so a plan
// button can't reply to some other question the agent has open.
std::optional<Prompt> PlansController::planPrompt(const QString &sessionId) const
{
    MacLink *l = m_links.linkForSession(sessionId);
    if (!l)
        return std::nullopt;
    const auto prompt = l->prompts().prompt(sessionId);
    return prompt && prompt->kind == Prompt::Kind::plan ? prompt : std::nullopt;
}

// The focused group alone is not enough, because its front tab may be another tool or another
// session's plan. A front tab without an id never matches.
bool PlansController::showsPlan(const Session &session) const
{
    const std::optional<QString> focused = m_toolbox.focusedGroup();
    if (!focused || *focused != groupKey(session))
        return false;
    const auto front = m_toolbox.frontToolTab();
    return front && front->tab.tool == Tool::plan && front->tab.id == session.id;
}

bool PlansController::isLocalSession(const QString &sessionId) const
{
    MacLink *l = m_links.linkForSession(sessionId);
    // A session that no link claims counts as local only while there is no local link at all.
    return l ? l == m_links.localLink() : m_links.localLink() == nullptr;
}

QString PlansController::planLocation(const PlanFile &file)
{
    return homeShortened(file.path());
}

void PlansController::openPlan(const Session &session)
{
    const QString group = groupKey(session);
    const ToolTab tab {Tool::plan, session.id};
    m_toolboxStore.show(tab, group);
    m_toolbox.reveal(tab, group);
}

// Accepts the open plan prompt and passes on the chosen way of building. Once the prompt is gone,
// a further call does nothing.
void PlansController::buildPlan(const QString &sessionId, PlanBuild build)
{
    const auto prompt = planPrompt(sessionId);
    MacLink *l = m_links.linkForSession(sessionId);
    if (prompt && l)
        l->answer(*prompt, true, std::nullopt, std::nullopt, build, std::nullopt);
}

namespace {

// The trailing blank line matters: designPlan appends the canvas block directly, and that block is
// the "canvas below" the text speaks of.
const auto designNote = QStringLiteral(
    "Don't build this yet. First design it on the canvas below: draw the screens and states this plan describes as boards there, "
    "and don't change any code.\n\n");

} // namespace

void PlansController::buildPlanInNewSession(const QString &sessionId)
{
    handPlanToNewSession(sessionId, false);
}

void PlansController::designPlanInNewSession(const QString &sessionId)
{
    handPlanToNewSession(sessionId, true);
}

// Link, session and plan file must all be found before anything is changed. The new session is
// started first; the old one hears of it in the callback.
void PlansController::handPlanToNewSession(const QString &sessionId, bool design)
{
    MacLink *l = m_links.linkForSession(sessionId);
    const auto session = l ? l->session(sessionId) : std::nullopt;
    const auto file = planFile(ToolTab {Tool::plan, sessionId});
    if (!l || !session || !file)
        return;
    // A plan kept cut short would reach the new session without its end; the plan bar offers
    // neither way for it and says why.
    if (l->client<MacPlans>() && l->client<MacPlans>()->cutLength(sessionId))
        return;
    // With the location "plans/a.md", a build prompt reads "Build this plan. It is in
    // plans/a.md:", then a blank line and the whole plan text. A design prompt gets the canvas
    // block after that.
    QString prompt = (design ? QStringLiteral("Design this plan on the canvas: draw the screens and states it describes as boards, "
                                              "and don't change any code.")
                             : QStringLiteral("Build this plan."))
        + QStringLiteral(" It is in ") + planLocation(*file) + QStringLiteral(":") + QStringLiteral("\n\n") + file->text;
    if (design) {
        const QString group = groupKey(*session);
        m_canvases.showOrAddCanvas(group);
        prompt += QStringLiteral("\n\n") + m_canvases.groupCanvasBlock(group);
    }
    const QString feedback = design ? QStringLiteral("I'm designing this plan in a new session, so stop here and don't build it.")
                                    : QStringLiteral("I'm building this plan in a new session, so stop here and don't build it.");
    // The old prompt is refused only once the new session exists, so that a failed creation
    // leaves the agent's question open.
    QPointer<PlansController> self(this);
    // The id and feedback are captured by value because the callback may run after this method has
    // returned. The link is left out of the capture for the same reason.
    m_canvases.startCanvasBuild(*session, l, prompt, [self, sessionId, feedback](bool created) {
        if (!self || !created)
            return;
        // Link and prompt are looked up again, since either may have changed during the creation.
        // If the plan question has been answered by then, nothing is sent.
        MacLink *holder = self->m_links.linkForSession(sessionId);
        if (const auto open = self->planPrompt(sessionId); open && holder)
            holder->answer(*open, false, std::nullopt, feedback);
    });
}

// Accepts the plan in the same session, with a note that turns the agent to drawing instead of
// coding.
void PlansController::designPlan(const QString &sessionId)
{
    const auto prompt = planPrompt(sessionId);
    MacLink *l = m_links.linkForSession(sessionId);
    const auto session = l ? l->session(sessionId) : std::nullopt;
    // A session was found only through a link, so this check also guarantees that l is not null
    // below.
    if (!prompt || !session)
        return;
    const QString group = groupKey(*session);
    m_canvases.showOrAddCanvas(group);
    // Named after the canvas is shown, so a canvas made just now is the one the note names.
    l->answer(*prompt, true, std::nullopt, std::nullopt, std::nullopt, designNote + m_canvases.groupCanvasBlock(group));
}

bool PlansController::sendPlanFeedback(const QString &text, const QString &sessionId)
{
    const auto prompt = planPrompt(sessionId);
    MacLink *l = m_links.linkForSession(sessionId);
    // Not connected, the composer keeps the text as a prompt to send later; no answer fails.
    if (!prompt || !l || !l->isConnected())
        return false;
    const QString trimmed = text.trimmed();
    // Trimming comes before cutting, so leading blanks don't use up the limit: "  too big "
    // becomes "too big". Text of blanks alone refuses the plan without any feedback.
    const std::optional<QString> feedback = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(firstCharacters(trimmed, 2000));
    return l->answer(*prompt, false, std::nullopt, feedback);
}

// May be called again: the first watcher is replaced, the second is made once and kept. Both
// handlers also run directly here, so plans and tabs that already exist are handled without
// waiting for a change.
void PlansController::startPlanWatcher()
{
    delete m_planWatch;
    m_planWatch = new LinksWatch(&m_links, [this] { showNewPlans(); }, this);
    showNewPlans();
    if (!m_openPlansWatch) {
        // Tabs come and go with the store; a tab's session is found once its computer lists it.
        m_openPlansWatch = new LinksWatch(&m_links, [this] { followOpenPlans(); }, this);
        m_openPlansWatch->alsoWatch(&m_toolboxStore, &ToolboxStore::statesChanged);
    }
    followOpenPlans();
}

// Compares the open plan tabs with the sessions already followed and acts on the difference. With
// a and b followed and tabs open for b and c, a is unfollowed, b is left alone and c is followed.
void PlansController::followOpenPlans()
{
    // Keyed by session, so a plan tab open in two groups leads to a single follow.
    std::map<QString, MacLink *> wanted;
    for (const auto &[group, state] : m_toolboxStore.states())
        for (const ToolTab &tab : state.layout().allTabs())
            if (tab.tool == Tool::plan && tab.id)
                if (MacLink *l = m_links.linkForSession(*tab.id); l && l->client<MacPlans>())
                    wanted.emplace(*tab.id, l);
    for (auto it = m_followedPlans.begin(); it != m_followedPlans.end();) {
        const auto want = wanted.find(it->first);
        // The link must match too: a session now served by another link is unfollowed on the old
        // one here and followed on the new one in the last loop.
        if (want != wanted.end() && want->second == it->second) {
            ++it;
            continue;
        }
        if (it->second && it->second->client<MacPlans>())
            it->second->client<MacPlans>()->unfollow(it->first);
        // Erasing yields the next entry, which is why the loop header has no increment.
        it = m_followedPlans.erase(it);
    }
    for (const auto &[sessionId, l] : wanted)
        if (!m_followedPlans.count(sessionId)) {
            // The client exists here because only links that have one were put into wanted.
            l->client<MacPlans>()->follow(sessionId);
            m_followedPlans.emplace(sessionId, l);
        }
}

void PlansController::showNewPlans()
{
    for (MacLink *l : m_links.allLinks()) {
        if (!l || !l->client<MacPlans>() || !l->client<MacPlans>()->isOffered())
            continue;
        const std::vector<Session> sessions = l->sessions();
        for (const Session &s : sessions) {
            // Sessions skipped here are not recorded, so one that starts planning later still gets
            // its tab.
            if (s.status == SessionStatus::gone || !s.plan || !s.plan->file || !s.plan->planning)
                continue;
            // The file is part of the key: session "s1" with "a.md" gives "s1/a.md", and a second
            // plan file in that session opens the tab again.
            const QString key = s.id + QLatin1Char('/') + *s.plan->file;
            if (plansShown.count(key))
                continue;
            // Recorded before the check for an existing tab, so a plan whose tab is already open
            // counts as shown and doesn't come back after the user closes it.
            plansShown.insert(key);
            const ToolTab tab {Tool::plan, s.id};
            // Looks in the group that openPlan would use, so an open tab is not brought to the
            // front again.
            const std::vector<ToolTab> tabs = m_toolboxStore.state(groupKey(s)).layout().allTabs();
            if (std::find(tabs.begin(), tabs.end(), tab) != tabs.end())
                continue;
            openPlan(s);
        }
    }
}

} // namespace quorvel
