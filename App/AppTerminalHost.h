/*
 * Lets terminal views read and change application state through the TerminalHost interface, by
 * forwarding their calls to the links, the presentation, the toolbox store and two controllers.
 * Changes travel the other way through one signal: the constructor ties the links' and the store's
 * signals to `changed`, and watchLinks() does the same for each single link. As links come and go,
 * watchLinks() has to run again, so it is both a slot for the two link-set signals and a step of
 * construction.
 */
#pragma once

// The toolbox terminals' host over the application state. Header-only: only the application
// (and tests that link it) include it.
// Of the application it uses: `browsers()`, `links()`, `presentation()`, `terminals()`,
// `toolbox()`.

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/TerminalsController.h"
#include "App/ToolboxController.h"
#include "Features/Terminal/Views/TerminalHost.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"

#include <vector>

namespace quorvel {

class AppTerminalHost final : public TerminalHost {
public:
    explicit AppTerminalHost(Application *app)
        : TerminalHost(app), m_links(app->links()), m_presentation(app->presentation()), m_toolboxStore(*app->browsers()),
          m_terminals(*app->terminals()), m_toolbox(*app->toolbox())
    {
        connect(&m_links, &Links::localLinkChanged, this, &AppTerminalHost::watchLinks);
        connect(&m_links, &Links::remoteLinksChanged, this, &AppTerminalHost::watchLinks);
        connect(&m_links, &Links::shownComputerChanged, this, &TerminalHost::changed);
        connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, &TerminalHost::changed);
        watchLinks();
    }

    MacLink *linkForSession(const QString &id) const override { return m_links.linkForSession(id); }
    std::optional<Session> terminalSession(const ToolTab &tab) const override { return m_links.terminalSession(tab); }
    QString terminalTitle(const ToolTab &tab) const override { return m_links.terminalTitle(tab); }
    QStringList terminalSessions(const ToolTab &tab, const QString &group) const override
    {
        return m_terminals.terminalSessions(tab, group);
    }
    // Hands out the controller's own map by reference, so what a view writes here is at once what
    // the controller sees.
    std::map<QString, QString> &terminalFocus() override { return m_terminals.terminalFocus; }
    void setBrowserFocused(bool focused) override { m_presentation.setBrowserFocused(focused); }
    ToolboxTerminalViews *registry() const override { return m_terminals.toolboxTerminals(); }
    void splitTerminal(const ToolTab &tab, const QString &group, const std::optional<QString> &beside) override
    {
        m_terminals.splitTerminal(tab, group, beside);
    }
    void closeTab(const ToolTab &tab, const QString &group) override { m_toolbox.closeTab(tab, group); }
    bool isInToolWindow(const ToolTab &tab, const QString &group) const override
    {
        // A tab the group's layout does not hold has no ref and counts as not being in a tool
        // window, the same answer as for one placed in the main window.
        const auto ref = m_toolboxStore.state(group).layout().ref(tab);
        return ref && !ref->place.isMain();
    }
    void moveToMainWindow(const ToolTab &tab, const QString &group) override { m_toolbox.moveToMainWindow(tab, group); }
    void moveToNewWindow(const ToolTab &tab, const QString &group) override { m_toolbox.moveToNewWindow(tab, group); }

private:
    void watchLinks()
    {
        // Every earlier connection is dropped before new ones are made; otherwise a link that
        // stays in the set would be connected once more on each pass and emit `changed` several
        // times for one event.
        for (const QMetaObject::Connection &c : m_linkConnections)
            disconnect(c);
        m_linkConnections.clear();
        for (MacLink *link : m_links.allLinks())
            for (auto signal : {&MacLink::sessionsChanged, &MacLink::streamsTerminalChanged, &MacLink::connectionChanged})
                m_linkConnections.push_back(connect(link, signal, this, &TerminalHost::changed));
        // The set of links has itself changed, which none of the per-link signals reports.
        Q_EMIT changed();
    }

    // Bound once at construction, so these parts must exist before the host is made and remain for
    // as long as it is used.
    Links &m_links;
    Presentation &m_presentation;
    ToolboxStore &m_toolboxStore;
    TerminalsController &m_terminals;
    ToolboxController &m_toolbox;
    std::vector<QMetaObject::Connection> m_linkConnections;
};

} // namespace quorvel
