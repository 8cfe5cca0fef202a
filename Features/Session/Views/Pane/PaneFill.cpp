/*
 * Fills a pane's card and composer slots, lays a drop zone over it and reacts to what is dragged
 * there. fillPane hangs a marker object on the pane under a fixed object name; the drop zone uses
 * it as its host, and paneSessionIsLocal finds it from any widget deeper in the pane by walking up
 * the parents. A hover change replaces the overlay, which is also found by its object name, and a
 * dropped attachment goes to the composer host's queue.
 */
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

// Carried by a filled pane: where its session runs, and the pane's session for its drop zone.
class PaneSessionPlace : public QObject, public PaneDropHost {
public:
    // Being a child of the pane, it goes when the pane goes, which is what the plain m_pane
    // pointer relies on; host and link may go first and are held through QPointer.
    PaneSessionPlace(ComposerHost *host, MacLink *link, QString sessionId, PaneView *pane)
        : QObject(pane), m_pane(pane), m_host(host), m_link(link), m_sessionId(std::move(sessionId))
    {
        setObjectName(kPlaceName);
    }
    // Worked out on each call, not stored. Once the host is gone the answer is false.
    bool isLocal() const { return m_host && m_host->sessionIsLocal(m_link, m_sessionId); }
    Session paneSession() const override { return m_pane->session(); }

private:
    PaneView *m_pane;
    QPointer<ComposerHost> m_host;
    QPointer<MacLink> m_link;
    QString m_sessionId;
};

} // namespace

PaneFill fillPane(PaneView *pane, MacLink *link, const QString &sessionId, PromptHistory *history, ComposerHost *host,
                  bool offersPlan)
{
    PaneFill out;
    if (!pane)
        return out;
    auto *place = new PaneSessionPlace(host, link, sessionId, pane);
    pane->setPromptHistory(history);
    const PaneSlotViews filled = fillPaneSlots(pane->promptCardSlot(), pane->composerSlot(), link, sessionId, history,
                                              host, offersPlan);
    out.card = filled.card;
    out.composer = filled.composer;

    QPointer<PaneView> guardedPane(pane);
    QPointer<PaneComposer> composer(filled.composer);
    QPointer<MacLink> guardedLink(link);
    out.dropZone = new PaneDropZone(link, pane, place);
    QObject::connect(out.dropZone, &PaneDropZone::hoverChanged, pane, [guardedPane, guardedLink, place](std::optional<PaneDrop::Hover> hover) {
        if (!guardedPane)
            return;
        // The old overlay goes before a new one is made, so the name finds at most one. On the
        // first hover this deletes null, which does nothing.
        delete paneDropOverlay(guardedPane);
        guardedPane->setSessionHovering(hover && hover->what == PaneDrop::Hover::Case::session);
        if (!hover)
            return;
        // Another computer is named as the person knows it.
        std::optional<QString> computer;
        // Stays unset for a local session, and also when the link or the pane's host is gone.
        if (!place->isLocal() && guardedLink && guardedPane->host())
            computer = guardedPane->host()->computerName(guardedLink->id());
        auto *overlay = new PaneDropOverlay(*hover, PaneHeader::title(guardedPane->session()), computer, guardedPane);
        overlay->setObjectName(kOverlayName);
        overlay->show();
    });
    // Through the application's inbox, to whichever of the session's composers takes
    // attachments now: not the pane's while the browser fills the window.
    QObject::connect(out.dropZone, &PaneDropZone::attachmentDropped, pane,
                     [guardedHost = QPointer<ComposerHost>(host), sessionId](const QString &id, PendingAttachment item) {
                         if (guardedHost && id == sessionId)
                             guardedHost->queueAttachment(sessionId, std::move(item));
                     });
    return out;
}

std::optional<bool> paneSessionIsLocal(const QWidget *inside)
{
    // The nearest ancestor with a marker wins. The marker class has no Q_OBJECT, so dynamic_cast,
    // not qobject_cast, confirms what the name suggests.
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
