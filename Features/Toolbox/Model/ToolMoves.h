#pragma once

// Which tool tabs may move to another group, and under which identity they arrive there.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QString>

#include <optional>

namespace quorvel::toolMoves {

// The page key of a tab's live page or canvas: the group id, "/" and the tab id, or the group
// id alone for a tab without an id.
QString pageKey(const QString &group, const std::optional<QString> &tabId);
inline QString pageKey(const QString &group, const ToolTab &tab) { return pageKey(group, tab.id); }

// The sentence that tells why the tab cannot leave its group; none when it can. `drawnOn`: a
// session of the group is drawing on this canvas now.
std::optional<QString> refusal(const ToolTab &tab, bool drawnOn);

// The tab as it arrives in the target: itself, or, when the target already holds it, a browser
// with a fresh id.
ToolTab arriving(const ToolTab &tab, const ToolboxLayout &target);

// "Canvas" and its number for a canvas folder named canvas-N (1 to 9999), else "Canvas".
QString canvasName(const ToolTab &tab);

} // namespace quorvel::toolMoves
