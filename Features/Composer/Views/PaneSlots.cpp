/*
 * Builds the prompt card slot and the composer as children of the slots given. A slot that is null
 * or has no layout is skipped, and its pointer in the result stays null.
 */
#include "Features/Composer/Views/PaneSlots.h"

#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Composer/Views/PromptSlot.h"

#include <QLayout>

namespace quorvel::views {

PaneSlotViews fillPaneSlots(QWidget *cardSlot, QWidget *composerSlot, MacLink *link, const QString &sessionId,
                            PromptHistory *history, ComposerHost *host, bool offersPlan)
{
    PaneSlotViews out;
    if (cardSlot && cardSlot->layout()) {
        out.card = new PanePromptSlot(link, sessionId, cardSlot);
        out.card->setOffersPlan(offersPlan);
        cardSlot->layout()->addWidget(out.card);
    }
    if (composerSlot && composerSlot->layout()) {
        out.composer = new PaneComposer(link, sessionId, history, host, composerSlot);
        composerSlot->layout()->addWidget(out.composer);
        // Made after the card for this; null when the card slot was skipped.
        out.composer->setCard(out.card);
    }
    return out;
}

} // namespace quorvel::views
