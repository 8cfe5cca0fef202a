#pragma once

// The session pane leaves two places for this feature: one at the end of its feed for the
// card of the agent's open prompt, one under its body for the composer. This fills both.

#include "Features/Composer/Views/LinkComposer.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace quorvel {
class MacLink;
class PromptHistory;
}

namespace quorvel::views {

class PanePromptSlot;
class PaneComposer;

struct PaneSlotViews {
    PanePromptSlot *card = nullptr;
    PaneComposer *composer = nullptr;
};

// Each slot needs a layout of its own; with `offersPlan` the plan card offers its viewer, and
// the owner shows the plan on the card slot's request.
PaneSlotViews fillPaneSlots(QWidget *cardSlot, QWidget *composerSlot, MacLink *link, const QString &sessionId,
                            PromptHistory *history, ComposerHost *host, bool offersPlan = false);

} // namespace quorvel::views
