#include "Features/Composer/Views/PaneSlots.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptSlot.h"

#include <QLayout>

namespace quorvel::views {

PaneSlotViews fillPaneSlots(QWidget *cardSlot, QWidget *composerSlot, MacLink *link, const QString &sessionId,
                            PromptHistory *history, ComposerHooks hooks, std::function<void()> openPlan)
{
    PaneSlotViews out;
    if (cardSlot && cardSlot->layout()) {
        out.card = new PanePromptSlot(link, sessionId, cardSlot);
        if (openPlan)
            out.card->setOpenPlan(std::move(openPlan));
        cardSlot->layout()->addWidget(out.card);
    }
    if (composerSlot && composerSlot->layout()) {
        out.composer = new PaneComposer(link, sessionId, history, std::move(hooks), composerSlot);
        composerSlot->layout()->addWidget(out.composer);
        out.composer->setCard(out.card);
    }
    return out;
}

} // namespace quorvel::views
