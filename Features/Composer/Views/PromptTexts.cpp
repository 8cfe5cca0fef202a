/*
 * Maps a prompt or tool name to fixed words and symbol names, with no state of its own. Functions
 * taking a prompt branch on its kind, and for a permission they pass the tool name on to the
 * function that looks it up. A permission without a tool is passed on as an empty name.
 */
#include "Features/Composer/Views/PromptTexts.h"

#include <QStringList>

namespace quorvel {

QString promptTitle(const QString &tool)
{
    if (tool == QLatin1String("Bash"))
        return QStringLiteral("Run this command?");
    if (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit") || tool == QLatin1String("NotebookEdit"))
        return QStringLiteral("Change this file?");
    if (tool == QLatin1String("Write"))
        return QStringLiteral("Write this file?");
    if (tool == QLatin1String("Read"))
        return QStringLiteral("Read this file?");
    if (tool == QLatin1String("WebFetch"))
        return QStringLiteral("Open this page?");
    if (tool == QLatin1String("WebSearch"))
        return QStringLiteral("Search the web for this?");
    // Tested before the fallback, which would otherwise read "Use ?" for an empty name.
    if (tool.isEmpty())
        return QStringLiteral("Allow this?");
    // An unlisted tool shows its raw name: "Grep" gives "Use Grep?".
    return QStringLiteral("Use ") + tool + QLatin1Char('?');
}

QString promptHeadline(const Prompt &prompt)
{
    switch (prompt.kind) {
    case Prompt::Kind::permission:
        return promptTitle(prompt.tool.value_or(QString()));
    case Prompt::Kind::question:
        // Exactly one question gives the singular; a missing or empty list reads as plural.
        return prompt.questions && prompt.questions->size() == 1 ? QStringLiteral("The agent has a question")
                                                                   : QStringLiteral("The agent has questions");
    case Prompt::Kind::plan:
        return QStringLiteral("Approve this plan?");
    }
    // Reached only by a kind outside the cases above, which gives an empty string.
    return {};
}

QString promptKindWord(const Prompt &prompt)
{
    switch (prompt.kind) {
    case Prompt::Kind::permission:
        return QStringLiteral("Permission");
    case Prompt::Kind::question:
        // Counts as promptHeadline does, so the two agree on singular and plural; change them
        // together.
        return prompt.questions && prompt.questions->size() == 1 ? QStringLiteral("Question") : QStringLiteral("Questions");
    case Prompt::Kind::plan:
        return QStringLiteral("Plan");
    }
    return {};
}

QString toolSymbol(const QString &tool)
{
    if (tool == QLatin1String("Bash"))
        return QStringLiteral("terminal.fill");
    // Writing shares the pencil with editing here, though promptTitle words them differently.
    if (tool == QLatin1String("Edit") || tool == QLatin1String("MultiEdit") || tool == QLatin1String("NotebookEdit")
        || tool == QLatin1String("Write"))
        return QStringLiteral("pencil");
    if (tool == QLatin1String("Read"))
        return QStringLiteral("doc.text.fill");
    if (tool == QLatin1String("WebFetch") || tool == QLatin1String("WebSearch"))
        return QStringLiteral("globe");
    // A prefix match, unlike the exact ones above: "mcp__files__read" takes this symbol.
    if (tool.startsWith(QLatin1String("mcp__")))
        return QStringLiteral("puzzlepiece.extension.fill");
    return QStringLiteral("wrench.and.screwdriver.fill");
}

QString promptSymbol(const Prompt &prompt)
{
    switch (prompt.kind) {
    case Prompt::Kind::permission:
        // Without a tool the empty name matches nothing in toolSymbol and ends at its wrench
        // fallback.
        return toolSymbol(prompt.tool.value_or(QString()));
    case Prompt::Kind::question:
        return QStringLiteral("questionmark.bubble.fill");
    case Prompt::Kind::plan:
        return QStringLiteral("list.bullet.clipboard.fill");
    }
    return {};
}

} // namespace quorvel
