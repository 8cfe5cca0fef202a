/*
 * Keeps a flat list of terminal panes, finds the one with the keyboard, hands the keyboard to a
 * session's view and sums heights; entries with a dead view are passed over when reading and swept
 * out on the next registerView() or unregisterView().
 */
#include "Features/Terminal/Views/ToolboxTerminalViews.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace quorvel {

void ToolboxTerminalViews::registerView(QWidget *view, const QString &group, const QString &sessionId, QObject *suggestions)
{
    std::erase_if(entries, [&](const Entry &e) { return !e.view || e.view == view || e.sessionId == sessionId; });
    entries.push_back(Entry {view, group, sessionId, suggestions});
}

void ToolboxTerminalViews::unregisterView(QWidget *view)
{
    std::erase_if(entries, [&](const Entry &e) { return !e.view || e.view == view; });
}

std::optional<ToolboxTerminalViews::Entry> ToolboxTerminalViews::focused() const
{
    // An inactive window still remembers its focus widget, hence the test for the active window
    // too.
    for (const Entry &e : entries)
        if (e.view && e.view->isActiveWindow() && e.view->window()->focusWidget() == e.view)
            return e;
    return std::nullopt;
}

void ToolboxTerminalViews::focus(const QString &sessionId) const
{
    for (const Entry &e : entries)
        if (e.sessionId == sessionId) {
            if (e.view && e.view->isVisible())
                e.view->setFocus(Qt::OtherFocusReason);
            // A session has one entry, so the search ends here even when its view is hidden.
            return;
        }
}

double ToolboxTerminalViews::height(const QStringList &sessionIds) const
{
    double sum = 0;
    // Looping over the entries counts a session listed twice only once.
    for (const Entry &e : entries)
        if (e.view && sessionIds.contains(e.sessionId))
            sum += e.view->height();
    return sum;
}

} // namespace quorvel
