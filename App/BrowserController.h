#pragma once

// The application side of browser tabs and the agent browser: the tabs' pages, new-window
// requests turned into tabs, loading an address in the front tab, the web inspector, and the
// commands this computer's sessions send to drive a tab of their own group. It reads the links,
// the selection, the live pages (a canvas's too), the toolboxes' store and the toolbox.

#include "App/ToolActions.h"
#include "Features/Browser/Model/AgentBrowser.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Protocol/Observation.h"
#include "Protocol/Session.h"
#include "Protocol/WireRecords.h"
#include "UI/ImageEncoder.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <map>
#include <set>
#include <optional>

class QWidget;

namespace quorvel {

class BrowserPage;
class ToolboxStore;
class Links;
class LivePages;
class MacLink;
class Presentation;
class Selection;
class ToolboxController;
class WebPage;

class BrowserController final : public QObject {
    Q_OBJECT

public:
    // The tabs' pages are the parent's children.
    BrowserController(Links &links, Selection &selection, Presentation &presentation, LivePages &livePages,
                      ToolboxStore &browsers, ToolboxController &toolbox, QObject *parent);

    // The agent browser's tab of each session that opened one, by session id.
    const std::map<QString, AgentBrowser> &agentBrowsers() const { return m_agentBrowsers; }
    void setAgentBrowsers(const std::map<QString, AgentBrowser> &value) { setIfChanged(m_agentBrowsers, value, this, &BrowserController::agentBrowsersChanged); }
    // Changed in place: always notifies.
    template <class F> void changeAgentBrowsers(F &&f) { std::forward<F>(f)(m_agentBrowsers); Q_EMIT agentBrowsersChanged(); }

    // How long the agent browser waits; tests shorten them.
    struct BrowserTimings {
        std::chrono::milliseconds loadDeadline {45000};
        // How long a new page may take to start its load.
        std::chrono::milliseconds startWait {10000};
        std::chrono::milliseconds scriptDeadline {45000};
        // How long a screenshot waits for the page to tell its viewport.
        std::chrono::milliseconds pictureDeadline {10000};
        std::chrono::milliseconds poll {100};
        int titleWaits = 10;
    };
    BrowserTimings browserTimings;
    // The tab's page, made (and its stored address loaded) on first use.
    BrowserPage *browserPage(const QString &group, const ToolTab &tab);
    // Deletes a closed tab's page once no view shows it.
    static void disposeBrowserPage(QObject *page);
    // A new-window request of a tab's page: a new browser tab right after it, in the profile
    // of the page that asked (a window an agent's page opens stays out of the person's).
    void openInNewTab(const QUrl &url, const ToolTab &from, const QString &group);
    // A closed tab is no longer one an agent's page opened.
    void forgetTab(const ToolTab &tab) { if (tab.id) m_openedByAgents.erase(*tab.id); }
    // What the toolbox does with the browser kind: show the group's first browser tab (or a new
    // one) with its address bar taking the keyboard, add a tab, let a closing one's page go,
    // and carry a moving one's page (or a copy's address and look) to its new group.
    ToolKindActions toolActions();
    ToolKindActions::Move::Result carryBrowser(const ToolTab &tab, const QString &from, const QString &to, bool copy);
    // The front page's commands: whether the front tab's page has an address (Reload, Inspect,
    // the web inspector), can go back or forward; a canvas's page counts but for the history.
    bool canReloadPage() const;
    bool canGoBack() const;
    bool canGoForward() const;
    void reloadPage();
    void back();
    void forward();
    void showWebInspector() { toggleWebInspector(); }
    // Loads the address in the front browser tab of the toolbox group.
    void openInBrowser(const QUrl &url);
    BrowserPage *frontBrowserPage();
    WebPage *frontPage();
    void toggleWebInspector();
    bool isBrowserKeyFocused() const;
    // This computer's link only: announces the agent browser after each welcome and hands it
    // every browser command.
    void wireAgentBrowser(MacLink *link);
    void announceAgentBrowser(MacLink *link);
    void handleBrowserCommand(MacLink *link, const BrowserCommand &command);
    // The session whose agent drives the tab; none when taken, gone or not on this computer.
    std::optional<Session> agentSession(const QString &group, const ToolTab &tab) const;
    void takeControl(const QString &group, const ToolTab &tab);
    // The answer to one command of the agent browser; never fails.
    QCoro::Task<BrowserResult> agentCommandResult(QPointer<MacLink> link, BrowserCommand command);
    // The picture of a page a view shows, at most 2 MiB; none when it cannot be pictured.
    QCoro::Task<std::optional<ui::ImageEncoder::Encoded>> screenshot(QPointer<BrowserPage> page);
    // The window of the web inspector (dev tools of the front page), while open.
    QPointer<QWidget> webInspector;

Q_SIGNALS:
    void agentBrowsersChanged();

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    LivePages &m_livePages;
    ToolboxStore &m_toolboxStore;
    ToolboxController &m_toolbox;
    std::map<QString, AgentBrowser> m_agentBrowsers;
    // Ids of the tabs an agent's page opened, whose pages take the agents' profile. The store
    // keeps the mark with the tab once it holds it; this covers the page its view makes first.
    std::set<QString> m_openedByAgents;
};

} // namespace quorvel
