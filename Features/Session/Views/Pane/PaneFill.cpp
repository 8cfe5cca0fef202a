#include "Features/Session/Views/Pane/PaneFill.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PaneDropZone.h"
#include "Features/Composer/Views/PromptSlot.h"
#include "Features/Session/Views/Pane/PaneHeader.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Session/Views/Pane/SessionPane.h"
#include "Link/MacLink.h"

#include <QPointer>

namespace quorvel::views {

namespace {

const QString kPlaceName = QStringLiteral("PaneSessionPlace");
const QString kOverlayName = QStringLiteral("PaneDropOverlay");

// Carried by a filled pane: where its session runs.
class PaneSessionPlace : public QObject {
public:
    PaneSessionPlace(std::function<bool()> isLocal, QObject *parent) : QObject(parent), m_isLocal(std::move(isLocal))
    {
        setObjectName(kPlaceName);
    }
    bool isLocal() const { return m_isLocal && m_isLocal(); }

private:
    std::function<bool()> m_isLocal;
};

} // namespace

PaneFill fillPane(PaneView *pane, MacLink *link, const QString &sessionId, PromptHistory *history, ComposerHooks hooks,
                  std::function<void()> openPlan)
{
    PaneFill out;
    if (!pane)
        return out;
    const std::function<bool()> isLocal = hooks.sessionIsLocal;
    const std::function<void(PendingAttachment)> queue = hooks.queueAttachment;
    new PaneSessionPlace(isLocal, pane);
    const PaneSlotViews filled = fillPaneSlots(pane->promptCardSlot(), pane->composerSlot(), link, sessionId, history,
                                              std::move(hooks), std::move(openPlan));
    out.card = filled.card;
    out.composer = filled.composer;

    QPointer<PaneView> guardedPane(pane);
    QPointer<PaneComposer> composer(filled.composer);
    QPointer<MacLink> guardedLink(link);
    PaneDropZone::Hooks drop;
    drop.session = [guardedPane] { return guardedPane ? guardedPane->session() : Session {}; };
    drop.setHover = [guardedPane, guardedLink, isLocal](std::optional<PaneDrop::Hover> hover) {
        if (!guardedPane)
            return;
        delete paneDropOverlay(guardedPane);
        guardedPane->setSessionHovering(hover && hover->what == PaneDrop::Hover::Case::session);
        if (!hover)
            return;
        // Another computer is named as the person knows it.
        std::optional<QString> computer;
        if (!(isLocal && isLocal()) && guardedLink && guardedPane->host())
            computer = guardedPane->host()->computerName(guardedLink->id());
        auto *overlay = new PaneDropOverlay(*hover, PaneHeader::title(guardedPane->session()), computer, guardedPane);
        overlay->setObjectName(kOverlayName);
        overlay->show();
    };
    // Through the application's inbox, to whichever of the session's composers takes
    // attachments now: not the pane's while the browser fills the window.
    drop.attach = [queue, sessionId](const QString &id, PendingAttachment item) {
        if (queue && id == sessionId)
            queue(std::move(item));
    };
    out.dropZone = new PaneDropZone(link, pane, std::move(drop));
    return out;
}

std::optional<bool> paneSessionIsLocal(const QWidget *inside)
{
    for (const QWidget *w = inside; w; w = w->parentWidget()) {
        for (QObject *child : w->children())
            if (child->objectName() == kPlaceName)
                if (auto *place = dynamic_cast<PaneSessionPlace *>(child))
                    return place->isLocal();
    }
    return std::nullopt;
}

PaneDropOverlay *paneDropOverlay(const QWidget *pane)
{
    return pane ? pane->findChild<PaneDropOverlay *>(kOverlayName, Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace quorvel::views
