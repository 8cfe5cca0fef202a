// Building a canvas's design in the group's build session, or in a new session beside it.

#include "App/AppState.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Link/MacLink.h"

namespace quorvel {

// Turns a canvas's boards into a prompt and hands it to an agent. Each of the three actions first
// gathers the shown link, a session of the group that can take the work, and the canvas folder
// with its newest boards; without a link, session or folder it does nothing. Building in place
// selects that session and enqueues the prompt there, while the other two pass the session to
// startCanvasBuild as the pattern for a new one.
std::optional<Session> AppState::canvasBuildSession(const QString &group) const
{
    auto s = designSession(group);
    // designSession falls back to a shell when the group has no live agent, so shells are refused
    // here.
    if (!s || s->agent == AgentKind::shell() || s->status == SessionStatus::gone)
        return std::nullopt;
    return s;
}

namespace {

struct BuildStart {
    MacLink *link = nullptr;
    Session session;
    QString path;
    std::vector<CanvasBoard> newest;
};

} // namespace

static std::optional<BuildStart> buildStart(AppState &app, const ToolTab &tab, const QString &group)
{
    MacLink *link = app.shownLink();
    if (!link)
        return std::nullopt;
    const auto session = app.canvasBuildSession(group);
    if (!session)
        return std::nullopt;
    app.canvasRoot(group);
    const auto folder = app.canvasFolder(tab, group);
    if (!folder)
        return std::nullopt;
    // An empty board list does not stop the build.
    return BuildStart {link, *session, *folder, newestBoards(Canvas::boards(*folder))};
}

void AppState::buildCanvas(const ToolTab &tab, const QString &group)
{
    const auto start = buildStart(*this, tab, group);
    if (!start)
        return;
    setSelection(start->session.id);
    start->link->enqueue(start->session.id, canvasBuildPrompt(start->path, start->newest));
}

void AppState::buildCanvasInNewSession(const ToolTab &tab, const QString &group)
{
    if (const auto start = buildStart(*this, tab, group))
        startCanvasBuild(start->session, start->link, canvasBuildPrompt(start->path, start->newest));
}

void AppState::continueCanvasInNewSession(const ToolTab &tab, const QString &group)
{
    if (const auto start = buildStart(*this, tab, group))
        startCanvasBuild(start->session, start->link, canvasCarryOnPrompt(start->path, start->newest));
}

} // namespace quorvel
