#pragma once

// What each tool kind's own controller does when the toolbox shows, adds, closes or moves one of
// its tabs, keyed by kind. The root fills it, one line per kind, from the controllers that own
// the kinds; the toolbox reads it and holds none of them. A kind without an entry, or an entry
// without an action, gets the toolbox's own way (its first tab or a new one, a plain close, a
// plain move).

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace quorvel {

struct ToolKindActions {
    // Brings the kind's tab of the group forward, making one when the group has none.
    std::function<void(const QString &group)> show;
    // A new tab of the kind in the group, last in the box when one is given, else in front;
    // none when it could not be made (or comes later, as a paired computer's canvas does).
    std::function<std::optional<ToolTab>(const QString &group, const std::optional<BoxRef> &box)> newTab;
    // What the kind's controller lets go of as its tab leaves the group, before the layout does.
    std::function<void(const ToolTab &tab, const QString &group)> close;

    // The kind's half of a move (or copy) of its tab from one group to another.
    struct Move {
        // Why the tab may not leave its group now; none when it may.
        std::function<std::optional<QString>(const ToolTab &tab, const QString &from)> refusal;
        // Carries what the kind keeps of the tab over and puts the tab into the target's
        // layout (moved, or shown when copied); the tab as it arrives, or why it did not.
        struct Result {
            std::optional<ToolTab> arriving;
            QString problem;
            // The kind placed the tab itself (a canvas's copy, shown where it landed); else the
            // toolbox places it last in the target's active box.
            bool placed = false;
        };
        std::function<Result(const ToolTab &tab, const QString &from, const QString &to, bool copy)> carry;
        // After the tab has its place in the target's box (a move, not a copy).
        std::function<void(const ToolTab &tab, const QString &from, const QString &to, const ToolTab &arriving)> settled;
    };
    Move move;
};

class ToolActions {
public:
    void set(Tool tool, ToolKindActions actions) { m_actions[tool] = std::move(actions); }
    // The kind's entry; none for a kind that takes the toolbox's own ways throughout.
    const ToolKindActions *of(Tool tool) const
    {
        const auto it = m_actions.find(tool);
        return it != m_actions.end() ? &it->second : nullptr;
    }
    // Whether a new tab of the kind can be asked for without a session to hold it: a kind whose
    // entry says how, or one that takes the toolbox's own new tab.
    bool makesTabs(Tool tool) const
    {
        const ToolKindActions *a = of(tool);
        return !a || a->newTab || !a->show;
    }

private:
    std::map<Tool, ToolKindActions> m_actions;
};

} // namespace quorvel
