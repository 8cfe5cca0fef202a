/*
 * Decides whether a tab may leave its group, which identity it takes on arrival, and how its page
 * key and canvas name are formed. The functions keep no state between calls; the caller passes in
 * the target layout and whether a canvas is being drawn on.
 */
#include "Features/Toolbox/Model/ToolMoves.h"

#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace quorvel::toolMoves {

QString pageKey(const QString &group, const std::optional<QString> &tabId)
{
    return tabId ? group + QLatin1Char('/') + *tabId : group;
}

std::optional<QString> refusal(const ToolTab &tab, bool drawnOn)
{
    switch (tab.tool) {
    case Tool::browser: return std::nullopt;
    case Tool::canvas:
        if (!tab.id)
            return QStringLiteral("This canvas is the folder's own, from before groups had canvases of their own, so it "
                                  "stays. Make a new canvas to move one.");
        if (drawnOn)
            return QStringLiteral("A session is drawing on this canvas. Move it once that turn is over.");
        return std::nullopt;
    case Tool::plan: return QStringLiteral("A plan stays with its session's group.");
    case Tool::terminal: return QStringLiteral("A terminal stays with its group.");
    case Tool::changes: return QStringLiteral("Changes stay with their session's group.");
    }
    // Reached by kinds registered beyond the five above; they may move.
    return std::nullopt;
}

ToolTab arriving(const ToolTab &tab, const ToolboxLayout &target)
{
    const auto tabs = target.allTabs();
    // Only a browser gets a fresh id; another kind keeps its identity even if the target holds an
    // equal tab.
    if (tab.tool != Tool::browser || std::find(tabs.begin(), tabs.end(), tab) == tabs.end())
        return tab;
    return ToolTab {Tool::browser, QUuid::createUuid().toString(QUuid::WithoutBraces)};
}

QString canvasName(const ToolTab &tab)
{
    static const QRegularExpression numbered(QStringLiteral("^canvas-([0-9]{1,4})$"));
    const auto match = numbered.match(tab.canvasId().value_or(QString()));
    if (match.hasMatch()) {
        const int n = match.captured(1).toInt();
        // The pattern admits zero and leading zeros: "canvas-007" gives "Canvas 7", while
        // "canvas-0" falls through to "Canvas".
        if (n >= 1 && n <= 9999)
            return QStringLiteral("Canvas ") + QString::number(n);
    }
    return QStringLiteral("Canvas");
}

} // namespace quorvel::toolMoves
