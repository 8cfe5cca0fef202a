// Building a canvas's design in the group's build session, or in a new session beside it.

#include "App/CanvasController.h"

#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/TakenSessionNames.h"
#include "App/ToolboxController.h"
#include "Link/SessionNames.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/CanvasBuildPrompts.h"
#include "Features/Canvas/Model/CanvasRevisions.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Link/MacLink.h"

#include <QPointer>

namespace quorvel {

std::optional<Session> CanvasController::canvasBuildSession(const QString &group) const
{
    auto s = designSession(group);
    if (!s || s->agent == AgentKind::shell() || s->status == SessionStatus::gone)
        return std::nullopt;
    return s;
}

namespace {

struct BuildStart {
    QPointer<MacLink> link;
    Session session;
};

// The canvas a prompt names: its folder as the computer that holds it names it, and the boards
// of its newest revision.
using BuildWith = std::function<void(const QString &path, const std::vector<CanvasBoard> &newest)>;

} // namespace

static std::optional<BuildStart> buildStart(Links &links, const CanvasController &canvases, const QString &group)
{
    MacLink *link = links.shownLink();
    if (!link)
        return std::nullopt;
    const auto session = canvases.canvasBuildSession(group);
    if (!session)
        return std::nullopt;
    return BuildStart {link, *session};
}

// This computer's canvas is read from its folder; a paired computer's from its service's
// listing (the one the pane follows, else asked for now), never from this disk.
static void withBuildCanvas(CanvasController &canvases, Presentation &presentation, const ToolTab &tab, const QString &group, const BuildWith &build)
{
    if (MacLink *remote = canvases.remoteCanvasLink(group)) {
        MacCanvas *canvas = remote->client<MacCanvas>();
        if (!canvas)
            return;
        const CanvasRef ref = canvases.remoteCanvasRef(group, tab);
        if (const auto listing = canvas->listing(ref)) {
            build(listing->folder, newestBoards(MacCanvas::boards(*listing)));
            return;
        }
        QPointer<Presentation> self(&presentation);
        canvas->list(ref).then(&presentation, [self, build](const FeatureResult<CanvasList> &result) {
            if (!self)
                return;
            if (!result.ok()) {
                self->setToolProblem(Presentation::ToolProblem {QStringLiteral("Couldn\u2019t build the canvas"), result.sentence()});
                return;
            }
            build(result.value()->folder, newestBoards(MacCanvas::boards(*result.value())));
        });
        return;
    }
    canvases.canvasRoot(group);
    const auto folder = canvases.canvasFolder(tab, group);
    if (!folder)
        return;
    build(*folder, newestBoards(Canvas::boards(*folder)));
}

void CanvasController::buildCanvas(const ToolTab &tab, const QString &group)
{
    const auto start = buildStart(m_links, *this, group);
    if (!start)
        return;
    QPointer<CanvasController> self(this);
    withBuildCanvas(*this, m_presentation, tab, group, [self, start = *start](const QString &path, const std::vector<CanvasBoard> &newest) {
        if (!self || !start.link)
            return;
        self->m_selection.setSelection(start.session.id);
        start.link->enqueue(start.session.id, canvasBuildPrompt(path, newest));
    });
}

namespace {

// A new session like the group's, given the canvas's build prompt (`prompt`) once the canvas is read.
void buildInNewSession(CanvasController *canvases, Links &links, Presentation &presentation, const ToolTab &tab, const QString &group, QString (*prompt)(const QString &, const std::vector<CanvasBoard> &))
{
    const auto start = buildStart(links, *canvases, group);
    if (!start)
        return;
    QPointer<CanvasController> self(canvases);
    withBuildCanvas(*canvases, presentation, tab, group, [self, start = *start, prompt](const QString &path, const std::vector<CanvasBoard> &newest) {
        if (self && start.link)
            self->startCanvasBuild(start.session, start.link, prompt(path, newest));
    });
}

} // namespace

void CanvasController::buildCanvasInNewSession(const ToolTab &tab, const QString &group)
{
    buildInNewSession(this, m_links, m_presentation, tab, group, canvasBuildPrompt);
}

void CanvasController::continueCanvasInNewSession(const ToolTab &tab, const QString &group)
{
    buildInNewSession(this, m_links, m_presentation, tab, group, canvasCarryOnPrompt);
}

void CanvasController::showOrAddCanvas(const QString &group)
{
    if (const auto tab = canvasTab(group)) {
        m_toolboxStore.show(*tab, group);
        m_toolbox.reveal(*tab, group);
    } else if (remoteCanvasLink(group)) {
        // A paired computer names a new canvas only once asked: the design goes to the
        // project's own canvas there, shown now.
        const ToolTab shared {Tool::canvas, std::nullopt};
        m_toolboxStore.show(shared, group);
        m_toolbox.reveal(shared, group);
    } else {
        addCanvas(group);
    }
}

QString CanvasController::groupCanvasBlock(const QString &group)
{
    const auto tab = canvasTab(group);
    const auto folder = canvasFolder(tab.value_or(ToolTab {Tool::canvas, std::nullopt}), group);
    if (!folder)
        return QString();
    return designCanvasBlock(*folder, nextRevision(canvasBoards(group, tab.value_or(ToolTab {Tool::canvas, std::nullopt}))),
                             tab ? std::optional(canvasName(group, *tab)) : std::nullopt);
}

void CanvasController::startCanvasBuild(const Session &session, MacLink *link, const QString &prompt, std::function<void(bool)> done)
{
    if (!link)
        return;
    const QString name = uniqueSessionName(session.cwd, takenBy(link));
    QPointer<CanvasController> self(this);
    QPointer<MacLink> on(link);
    [](QPointer<CanvasController> self, QPointer<MacLink> on, QString name, Session like, QString prompt,
       std::function<void(bool)> done) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await on->createSession(name, like.cwd, like.agent, like.group, std::nullopt);
        const bool created = result.kind == MacLink::CreateResult::Kind::created;
        if (self && on && created) {
            self->m_selection.setSelection(result.text);
            on->enqueue(result.text, prompt);
        } else if (self && !created) {
            // The plan or canvas stays as it was; the window says why nothing started.
            self->m_presentation.setToolProblem(Presentation::ToolProblem {QStringLiteral("Couldn\u2019t start the new session"), result.text});
        }
        if (done)
            done(created && self && on);
    }(self, on, name, session, prompt, std::move(done));
}

} // namespace quorvel
