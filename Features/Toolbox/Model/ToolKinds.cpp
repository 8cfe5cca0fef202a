#include "Features/Toolbox/Model/ToolKinds.h"

#include <QRegularExpression>

#include <algorithm>

namespace quorvel::toolKinds {

namespace {

struct Entry {
    Tool tool;
    ToolKind kind;
};

// Built once, on the main thread; a registered kind is never taken away.
std::vector<Entry> &table()
{
    static std::vector<Entry> entries {
        {Tool::browser, {QStringLiteral("browser"), QStringLiteral("Browser"), QStringLiteral("globe"), QStringLiteral("tool.browser"), true}},
        {Tool::canvas, {QStringLiteral("canvas"), QStringLiteral("Canvas"), QStringLiteral("view-grid"), QStringLiteral("tool.canvas"), true}},
        {Tool::plan, {QStringLiteral("plan"), QStringLiteral("Plan"), QStringLiteral("clipboard-check"), std::nullopt, false}},
        // Terminals open from the Toolbox menu by "New Terminal", which is the terminals' own.
        {Tool::terminal, {QStringLiteral("terminal"), QStringLiteral("Terminal"), QStringLiteral("terminal"), std::nullopt, true}},
        {Tool::changes, {QStringLiteral("changes"), QStringLiteral("Changes"), QStringLiteral("git-fork"), std::nullopt, false}},
    };
    return entries;
}

} // namespace

bool isStorableName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
    return re.match(name).hasMatch();
}

const ToolKind *of(Tool tool)
{
    const auto &entries = table();
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return e.tool == tool; });
    return it == entries.end() ? nullptr : &it->kind;
}

std::optional<Tool> named(const QString &name)
{
    const auto &entries = table();
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return e.kind.name == name; });
    return it == entries.end() ? std::nullopt : std::optional(it->tool);
}

std::optional<Tool> add(const ToolKind &kind)
{
    if (!isStorableName(kind.name))
        return std::nullopt;
    if (const auto known = named(kind.name))
        return known;
    auto &entries = table();
    // A new kind takes the value after the largest in use: the enumeration's own values stay
    // the built-in kinds', and a value once given is never given again.
    int next = 0;
    for (const Entry &e : entries)
        next = std::max(next, int(e.tool) + 1);
    entries.push_back({Tool(next), kind});
    return Tool(next);
}

std::vector<Tool> all()
{
    std::vector<Tool> out;
    for (const Entry &e : table())
        out.push_back(e.tool);
    return out;
}

} // namespace quorvel::toolKinds
