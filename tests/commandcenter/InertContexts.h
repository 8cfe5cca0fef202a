#pragma once

// Contexts of the command center's views over a controller alone: no computer is shown and
// every action does nothing. A test sets the hooks it watches on top.

#include "Features/CommandCenter/Views/CommandCenterDock.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"

#include <vector>

namespace quorvel::test {

inline CommandCenterPageContext inertPageContext(CommandCenterController *controller)
{
    return CommandCenterPageContext {
        .controller = controller,
        .shownLink = [] { return static_cast<MacLink *>(nullptr); },
        .allLinks = [] { return std::vector<MacLink *> {}; },
        .openSession = [](const QString &, const QString &) {},
        .openSettings = [] {},
        .projectWord = [](MacLink *) { return std::optional<QString>(); },
        .computerWord = [](MacLink *) { return ComputerWord {}; },
        .showsCommandCenter = [] { return true; },
        .setShowsCommandCenter = [](bool) {},
        .openBoard = [](const QString &, const QString &) {},
        .toggleChanges = [](const Session &) {},
    };
}

inline CommandCenterDock::Context inertDockContext(CommandCenterController *controller)
{
    return CommandCenterDock::Context {
        .controller = controller,
        .showsCommandCenter = [] { return false; },
        .setShowsCommandCenter = [](bool) {},
        .openSettings = nullptr,
    };
}

} // namespace quorvel::test
