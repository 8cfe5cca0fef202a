#pragma once

// What this feature puts into a new session pane, in one call: the prompt card at the end of
// its feed, the composer under its body, and the drop zone over the whole pane, whose files
// and images become attachments of that composer. The call also tells the views inside the
// pane (the pictures of sent prompts) whether the session runs on this computer.

#include "Features/Composer/Views/LinkComposer.h"
#include "Features/Composer/Views/PaneSlots.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {
class MacLink;
class PaneView;
class PromptHistory;
}

namespace quorvel::views {

class PaneDropZone;
class PaneDropOverlay;

struct PaneFill {
    PanePromptSlot *card = nullptr;
    PaneComposer *composer = nullptr;
    PaneDropZone *dropZone = nullptr;
};

// The composer's host decides whether the session runs on this computer and takes what is
// dropped on the pane; with `offersPlan` the plan card offers its viewer, and the owner shows
// the plan on the card's request.
PaneFill fillPane(PaneView *pane, MacLink *link, const QString &sessionId, PromptHistory *history, ComposerHost *host,
                  bool offersPlan = false);

// Whether the session of the filled pane around `inside` runs on this computer; none when
// no pane around it was filled.
std::optional<bool> paneSessionIsLocal(const QWidget *inside);

// The overlay shown over the pane during a drag, if any.
PaneDropOverlay *paneDropOverlay(const QWidget *pane);

} // namespace quorvel::views
