#pragma once

// The panes of the tool kinds. Each kind's pane belongs to the feature that owns the kind
// (browser, terminal, plan, changes, canvas); the application fills this registry from each
// feature when it assembles them, so the toolbox shows every kind without naming their views.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <functional>
#include <map>

class QWidget;

namespace quorvel {

class ToolMakers {
public:
    using Maker = std::function<QWidget *(const QString &group, const ToolTab &tab, QWidget *parent)>;

    void add(Tool tool, Maker make) { m_makers[tool] = std::move(make); }
    bool has(Tool tool) const { return m_makers.count(tool) > 0; }
    // The pane of the tab, made by its kind's maker; none (an empty page) for a kind no
    // feature has registered.
    QWidget *make(const QString &group, const ToolTab &tab, QWidget *parent) const
    {
        const auto it = m_makers.find(tab.tool);
        return it == m_makers.end() ? nullptr : it->second(group, tab, parent);
    }

private:
    std::map<Tool, Maker> m_makers;
};

} // namespace quorvel
