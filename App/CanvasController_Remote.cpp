// A paired computer's canvases: their folders are on its disk, so a new one is named from its
// service's listing of the group's canvases, and nothing is made here.

#include "App/CanvasController.h"

#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"

#include <QPointer>

namespace quorvel {

namespace {

const QString kNotAdded = QStringLiteral("Couldn\u2019t add a canvas");

} // namespace

void CanvasController::addRemoteCanvas(MacLink *link, const QString &group, const std::optional<BoxRef> &box)
{
    MacCanvas *canvas = link ? link->client<MacCanvas>() : nullptr;
    if (!canvas) {
        m_presentation.setToolProblem(Presentation::ToolProblem {kNotAdded, FeatureFailure::notConnected(link ? link->daemon().name : lostComputerName()).sentence()});
        return;
    }
    // A service that keeps only the project's own canvas has no numbered ones to add to.
    if (canvas->isConnected() && canvas->isOffered() && !canvas->offersSeveral()) {
        m_presentation.setToolProblem(Presentation::ToolProblem {kNotAdded, FeatureFailure::needsUpdate(canvas->mac()).sentence()});
        return;
    }
    const QString cwd = remoteCanvasRef(group, ToolTab {Tool::canvas, std::nullopt}).cwd;
    QPointer<CanvasController> self(this);
    QPointer<MacLink> asked(link);
    canvas->canvases(cwd, group).then(this, [self, asked, group, box](const FeatureResult<CanvasesList> &result) {
        if (!self)
            return;
        if (!result.ok()) {
            self->m_presentation.setToolProblem(Presentation::ToolProblem {kNotAdded, result.sentence()});
            return;
        }
        // The group may have gone to another computer's view meanwhile: its tabs stay as they are.
        if (!asked || self->remoteCanvasLink(group) != asked)
            return;
        const ToolboxLayout layout = self->m_toolboxStore.state(group).layout();
        QStringList taken;
        for (const ToolTab &t : layout.allTabs())
            if (t.tool == Tool::canvas && t.id)
                taken << *t.id;
        const QString id = MacCanvas::nextCanvasId(*result.value(), taken);
        if (!Canvas::isCanvasId(id)) {
            self->m_presentation.setToolProblem(Presentation::ToolProblem {kNotAdded, QStringLiteral("The group has no canvas number left.")});
            return;
        }
        const ToolTab tab {Tool::canvas, id};
        if (box) {
            const ToolBox *b = layout.box(*box);
            self->m_toolboxStore.drop(tab, ToolDropTarget::strip(*box, b ? qsizetype(b->tabs.size()) : 0), group, QString());
        } else {
            self->m_toolboxStore.show(tab, group);
        }
        if (self->m_selection.designGroup() == group)
            self->m_selection.setDesignGroup(std::nullopt);
        // It came later than the gesture that asked for it: brought forward, where it is.
        self->m_toolbox.reveal(tab, group);
    });
}

std::vector<CanvasBoard> CanvasController::canvasBoards(const QString &group, const ToolTab &tab)
{
    if (MacLink *remote = remoteCanvasLink(group)) {
        if (MacCanvas *canvas = remote->client<MacCanvas>())
            if (const auto listing = canvas->listing(remoteCanvasRef(group, tab)))
                return MacCanvas::boards(*listing);
        return {};
    }
    canvasRoot(group);
    const auto folder = canvasFolder(tab, group);
    return folder ? Canvas::boards(*folder) : std::vector<CanvasBoard> {};
}

} // namespace quorvel
