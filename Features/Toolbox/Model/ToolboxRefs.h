#pragma once

// The small values by which the application state names tools, and tool windows.

#include <QString>
#include <QUuid>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace quorvel {

enum class Tool { browser, canvas, plan, terminal, changes };

// The tool's stored name ("browser", "canvas", ...), and back; names match exactly.
QString toolName(Tool tool);
std::optional<Tool> toolNamed(const QString &name);

// One open tool of a group's toolbox. Stored and dragged as one text: the tool's name, or the
// name, a colon and the id.
struct ToolTab {
    Tool tool = Tool::browser;
    std::optional<QString> id;

    QString text() const;
    // Split at the first colon, empty pieces dropped; none when the first piece names no tool.
    static std::optional<ToolTab> fromText(const QString &text);
    // A canvas tab's canvas: its id, or "shared" for the group's own; none for other tools.
    std::optional<QString> canvasId() const;
    bool operator==(const ToolTab &) const = default;
};

inline bool holds(const std::vector<ToolTab> &tabs, const ToolTab &tab)
{
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

// Which tool tab of which group a tool window shows.
struct ToolWindowRef {
    QString group;
    QString id;
    bool operator==(const ToolWindowRef &) const = default;
};

// A pending "Add to Toolbox" request of one box of a group.
struct ToolboxAddRequest {
    QString group;
    QString box;
    QUuid id;
    bool operator==(const ToolboxAddRequest &) const = default;
};

} // namespace quorvel
