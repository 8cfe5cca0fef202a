/*
 * Answers the browser views' questions from the application's controllers and stores, and folds
 * their many signals into a few of its own. The constructor binds those parts and wires the
 * relays, most of which end in one `changed` that carries no detail, so a listener has to read the
 * getters again. Actions are forwarded to the part that owns the state. The context keeps no
 * browser state itself; the one thing it manages is a watch on the local link's sessions, which
 * moves along when that link is replaced.
 */
#pragma once

// The browser views' context over the application state. Header-only on purpose: the feature
// views sit below the application layer, so only the application (and tests that link it)
// include this and compile it. One context serves every browser pane of one state (App/AppHosts.h).
// Of the application it uses: `browser()`, `browserHistory()`, `browsers()`, `canvases()`,
// `keymap()`, `links()`, `livePages()`, `presentation()`, `selection()`, `toolbox()`.

#include "App/Application.h"
#include "App/LivePages.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/CanvasController.h"
#include "App/BrowserController.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/Browser/Model/InspectScripts.h"
#include "Features/Browser/Views/BrowserContext.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"

#include <QDesktopServices>
#include <QPointer>

namespace quorvel {

class AppBrowserContext final : public BrowserContext {
public:
    // The browser, canvases and toolbox are dereferenced here, so the application must have made
    // them before this context. The keymap stays a pointer because it may be null.
    explicit AppBrowserContext(Application *app)
        : BrowserContext(app), m_links(app->links()), m_selection(app->selection()), m_presentation(app->presentation()),
          m_livePages(app->livePages()), m_keymap(app->keymap()), m_toolboxStore(app->browsers()),
          m_history(app->browserHistory()), m_browser(*app->browser()), m_canvases(*app->canvases()), m_toolbox(*app->toolbox())
    {
        connect(&m_browser, &BrowserController::agentBrowsersChanged, this, &BrowserContext::changed);
        // One loop can hold these signals because their member pointers share a type; a signal
        // with other parameters needs a connect of its own.
        for (auto signal : {&Presentation::isBrowserFocusedChanged, &Presentation::isSearchingChanged, &Presentation::isShowingShortcutsChanged})
            connect(&m_presentation, signal, this, &BrowserContext::changed);
        connect(&m_selection, &Selection::designGroupChanged, this, &BrowserContext::changed);
        connect(&m_livePages, &LivePages::livePagesChanged, this, &BrowserContext::changed);
        connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, this, &BrowserContext::changed);
        connect(&m_links, &Links::localLinkChanged, this, [this] { watchLocalLink(); });
        // Page hosts, address bar requests and history keep signals of their own, so they do not
        // pass through the general `changed`.
        connect(&m_livePages, &LivePages::pageHostsChanged, this, &BrowserContext::pageHostsChanged);
        connect(&m_presentation, &Presentation::addressBarRequestChanged, this, &BrowserContext::addressBarRequestChanged);
        connect(m_history, &BrowserHistory::entriesChanged, this, &BrowserContext::historyChanged);
        connect(m_toolboxStore, &ToolboxStore::statesChanged, this, &BrowserContext::changed);
        connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &BrowserContext::changed);
        if (m_keymap)
            connect(m_keymap, &KeymapSettings::keymapChanged, this, &BrowserContext::changed);
        // `localLinkChanged` tells only of later changes, so a link that is already there has to
        // be picked up by hand.
        watchLocalLink();
    }

    BrowserPage *page(const QString &group, const ToolTab &tab) override { return m_browser.browserPage(group, tab); }
    BrowserHistory *history() const override { return m_history; }
    ToolboxStore *browsers() const override { return m_toolboxStore; }

    // Looks the key up without inserting it; a page with no host gives an empty optional, not a
    // null id.
    std::optional<QUuid> pageHost(const QString &key) const override
    {
        const auto it = m_livePages.pageHosts().find(key);
        return it == m_livePages.pageHosts().end() ? std::nullopt : std::optional(it->second);
    }
    // An empty host erases the entry, which does nothing for an unknown key. The lambda holds
    // `key` and `host` by reference, so it has to run before this method returns.
    void setPageHost(const QString &key, const std::optional<QUuid> &host) override
    {
        m_livePages.changePageHosts([&](std::map<QString, QUuid> &hosts) {
            if (host)
                hosts[key] = *host;
            else
                hosts.erase(key);
        });
    }

    std::optional<Driver> drivingSession(const QString &group, const ToolTab &tab) const override
    {
        const auto session = m_browser.agentSession(group, tab);
        if (!session)
            return std::nullopt;
        // A session without a title is shown by its name: title unset and name "fix-login" gives
        // "fix-login". A title that is set but empty is used as it is.
        return Driver {session->id, session->agent.displayName(), session->title.value_or(session->name)};
    }
    void takeControl(const QString &group, const ToolTab &tab) override { m_browser.takeControl(group, tab); }

    bool isBrowserFocused() const override { return m_presentation.isBrowserFocused(); }
    void setBrowserFocused(bool focused) override { m_presentation.setBrowserFocused(focused); }
    int addressBarRequest() const override { return m_presentation.addressBarRequest(); }
    int addressBarAnswered() const override { return m_presentation.addressBarAnswered; }
    // Writes the field directly, so nothing is signalled from here, unlike a new request, which
    // arrives through `addressBarRequestChanged`.
    void setAddressBarAnswered(int value) override { m_presentation.addressBarAnswered = value; }

    void openInBrowser(const QUrl &url) override { m_browser.openInBrowser(url); }
    // The desktop's own browser.
    void openExternally(const QUrl &url) override { QDesktopServices::openUrl(url); }
    void toggleWebInspector() override { m_browser.toggleWebInspector(); }
    void closeTab(const ToolTab &tab, const QString &group) override { m_toolbox.closeTab(tab, group); }
    // Without a keymap the hint is an empty string.
    QString menuHint(const QString &action) const override { return m_keymap ? m_keymap->menuHint(action) : QString(); }
    bool appIsDark() const override { return ui::EffectiveAppearance::current() == ui::ColorScheme::dark; }

    std::optional<QString> designGroup() const override { return m_selection.designGroup(); }
    bool isDesigningInKeyWindow() const override
    {
        // The first test matters: with no design group and no focused group the two would compare
        // equal, and design mode would count as on.
        return m_selection.designGroup() && m_selection.designGroup() == m_toolbox.focusedGroup();
    }
    // Turns design mode off only when the focused group is the one being designed. With group A
    // designing and B focused, the toggle moves design mode to B; a second toggle there ends it.
    void toggleDesign() override
    {
        if (isDesigningInKeyWindow()) {
            m_selection.setDesignGroup(std::nullopt);
            return;
        }
        m_selection.setDesignGroup(m_toolbox.focusedGroup());
    }
    // The picked element goes to the group's design session; the pick ends design mode.
    void pickDesignElement(BrowserPage *page, const QString &group) override { m_canvases.pickDesignElement(page, group); }

    bool isToolDragging() const override { return m_toolbox.toolDrag().has_value(); }
    // The address travels as an ordinary tool drag of the browser kind, so `isToolDragging` and
    // `finishToolDrag` serve it as they do other tool drags.
    void startAddressDrag(const QString &group, const QUrl &url, const BoxRef &from, const QString &title) override
    {
        m_toolbox.startToolDrag(group, ToolDragPayload::ofAddress(url), from, title, Tool::browser);
    }
    void finishToolDrag() override { m_toolbox.endToolDrag(); }
    // True only for the window whose object name is "main", and only while search or the shortcuts
    // show. A null window or another window gives false, so renaming the main window's object
    // would break this.
    bool coversContent(const QWidget *window) const override
    {
        // The root view's layers lie over the main window only.
        return window && window->objectName() == QLatin1String("main") && (m_presentation.isSearching() || m_presentation.isShowingShortcuts());
    }

private:
    // A driving session that ends takes its shield with it.
    void watchLocalLink()
    {
        // The old link's connection goes first, or each replaced link would leave another one
        // behind. On the first call the handle is still empty and the disconnect does nothing.
        disconnect(m_linkWatch);
        if (MacLink *link = m_links.localLink())
            m_linkWatch = connect(link, &MacLink::sessionsChanged, this, &BrowserContext::changed);
        // Emitted even when there is no local link, since losing the link can change the answer of
        // `drivingSession`.
        Q_EMIT changed();
    }

    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    LivePages &m_livePages;
    KeymapSettings *m_keymap;
    ToolboxStore *m_toolboxStore;
    BrowserHistory *m_history;
    BrowserController &m_browser;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
    QMetaObject::Connection m_linkWatch;
};

} // namespace quorvel
