#pragma once

// What the benchmarks that type into the stand-in's plain shells ask of the window.

#include "Features/Terminal/Views/PaneLiveTerminal.h"
#include "Features/Terminal/Views/TerminalView.h"

#include <QWidget>

namespace quorvel::bench {

// The live terminal the session's pane shows in the window, once it shows one.
inline TerminalView *shownTerminal(const QWidget *window, const QString &sessionId)
{
    for (auto *live : window->findChildren<PaneLiveTerminal *>())
        if (live->session().id == sessionId && live->isVisible() && live->terminalView())
            return live->terminalView();
    return nullptr;
}

// Whether the session's shell has printed its prompt on screen.
inline bool showsPrompt(const QWidget *window, const QString &sessionId)
{
    TerminalView *view = shownTerminal(window, sessionId);
    for (int y = 0; view && y < view->rowCount(); ++y)
        if (view->rowText(y, true).contains(QLatin1Char('$')))
            return true;
    return false;
}

} // namespace quorvel::bench
