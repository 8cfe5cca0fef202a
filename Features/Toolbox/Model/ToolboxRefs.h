#pragma once

// The small values by which the application state names tools, tool windows and tab drags.

#include <QString>
#include <QUuid>

#include <map>

namespace quorvel {

enum class Tool { browser, canvas, plan, terminal, changes };

// Which tool tab of which group a tool window shows.
struct ToolWindowRef {
    QString group;
    QString id;
    bool operator==(const ToolWindowRef &) const = default;
};

// The tool tab being dragged.
struct ToolDrag {
    QString group;
    QString tab;
    bool operator==(const ToolDrag &) const = default;
};

// A pending "Add to Toolbox" request of one box of a group.
struct ToolboxAddRequest {
    QString group;
    QString box;
    QUuid id;
    bool operator==(const ToolboxAddRequest &) const = default;
};

} // namespace quorvel
