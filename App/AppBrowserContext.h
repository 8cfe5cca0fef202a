#pragma once

// The browser views' context over the application state. Header-only on purpose: the feature
// views sit below the application layer, so only the application (and tests that link it)
// include this and compile it. One context serves every browser pane of one state (App/AppHosts.h).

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
#include "Features/Toolbox/Model/BrowserStore.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"

#include <QDesktopServices>
#include <QPointer>

namespace quorvel {

class AppBrowserContext final : public BrowserContext {
public:
    explicit AppBrowserContext(Application *app) : BrowserContext(app), m_app(app)
    {
        connect(app->browser(), &BrowserController::agentBrowsersChanged, this, &BrowserContext::changed);
        for (auto signal : {&Presentation::isBrowserFocusedChanged, &Presentation::isSearchingChanged, &Presentation::isShowingShortcutsChanged})
            connect(&app->presentation(), signal, this, &BrowserContext::changed);
        connect(&app->selection(), &Selection::designGroupChanged, this, &BrowserContext::changed);
        connect(&app->livePages(), &LivePages::livePagesChanged, this, &BrowserContext::changed);
        connect(app->toolbox(), &ToolboxController::keyToolWindowChanged, this, &BrowserContext::changed);
        connect(&app->links(), &Links::localLinkChanged, this, [this] { watchLocalLink(); });
        connect(&app->livePages(), &LivePages::pageHostsChanged, this, &BrowserContext::pageHostsChanged);
        connect(&app->presentation(), &Presentation::addressBarRequestChanged, this, &BrowserContext::addressBarRequestChanged);
        connect(app->browserHistory(), &BrowserHistory::entriesChanged, this, &BrowserContext::historyChanged);
        connect(app->browsers(), &BrowserStore::statesChanged, this, &BrowserContext::changed);
        connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &BrowserContext::changed);
        if (app->keymap())
            connect(app->keymap(), &KeymapSettings::keymapChanged, this, &BrowserContext::changed);
        watchLocalLink();
    }

    Application *app() const { return m_app; }

    BrowserPage *page(const QString &group, const ToolTab &tab) override { return m_app->browser()->browserPage(group, tab); }
    BrowserHistory *history() const override { return m_app->browserHistory(); }
    BrowserStore *browsers() const override { return m_app->browsers(); }

    std::optional<QUuid> pageHost(const QString &key) const override
    {
        const auto it = m_app->livePages().pageHosts().find(key);
        return it == m_app->livePages().pageHosts().end() ? std::nullopt : std::optional(it->second);
    }
    void setPageHost(const QString &key, const std::optional<QUuid> &host) override
    {
        m_app->livePages().changePageHosts([&](std::map<QString, QUuid> &hosts) {
            if (host)
                hosts[key] = *host;
            else
                hosts.erase(key);
        });
    }

    std::optional<Driver> drivingSession(const QString &group, const ToolTab &tab) const override
    {
        const auto session = m_app->browser()->agentSession(group, tab);
        if (!session)
            return std::nullopt;
        return Driver {session->id, session->agent.displayName(), session->title.value_or(session->name)};
    }
    void takeControl(const QString &group, const ToolTab &tab) override { m_app->browser()->takeControl(group, tab); }

    bool isBrowserFocused() const override { return m_app->presentation().isBrowserFocused(); }
    void setBrowserFocused(bool focused) override { m_app->presentation().setBrowserFocused(focused); }
    int addressBarRequest() const override { return m_app->presentation().addressBarRequest(); }
    int addressBarAnswered() const override { return m_app->presentation().addressBarAnswered; }
    void setAddressBarAnswered(int value) override { m_app->presentation().addressBarAnswered = value; }

    void openInBrowser(const QUrl &url) override { m_app->browser()->openInBrowser(url); }
    // The desktop's own browser.
    void openExternally(const QUrl &url) override { QDesktopServices::openUrl(url); }
    void toggleWebInspector() override { m_app->browser()->toggleWebInspector(); }
    void closeTab(const ToolTab &tab, const QString &group) override { m_app->toolbox()->closeTab(tab, group); }
    QString menuHint(const QString &action) const override { return m_app->keymap() ? m_app->keymap()->menuHint(action) : QString(); }
    bool appIsDark() const override { return ui::EffectiveAppearance::current() == ui::ColorScheme::dark; }

    std::optional<QString> designGroup() const override { return m_app->selection().designGroup(); }
    bool isDesigningInKeyWindow() const override
    {
        return m_app->selection().designGroup() && m_app->selection().designGroup() == m_app->toolbox()->focusedGroup();
    }
    void toggleDesign() override
    {
        if (isDesigningInKeyWindow()) {
            m_app->selection().setDesignGroup(std::nullopt);
            return;
        }
        m_app->selection().setDesignGroup(m_app->toolbox()->focusedGroup());
    }
    // The picked element goes to the group's design session; the pick ends design mode.
    void pickDesignElement(BrowserPage *page, const QString &group) override { m_app->canvases()->pickDesignElement(page, group); }

    bool isToolDragging() const override { return m_app->toolbox()->toolDrag().has_value(); }
    void startAddressDrag(const QString &group, const QUrl &url, const BoxRef &from, const QString &title) override
    {
        m_app->toolbox()->startToolDrag(group, ToolDragPayload::ofAddress(url), from, title, Tool::browser);
    }
    void finishToolDrag() override { m_app->toolbox()->endToolDrag(); }
    bool coversContent(const QWidget *window) const override
    {
        // The root view's layers lie over the main window only.
        return window && window->objectName() == QLatin1String("main") && (m_app->presentation().isSearching() || m_app->presentation().isShowingShortcuts());
    }

private:
    // A driving session that ends takes its shield with it.
    void watchLocalLink()
    {
        disconnect(m_linkWatch);
        if (MacLink *link = m_app->links().localLink())
            m_linkWatch = connect(link, &MacLink::sessionsChanged, this, &BrowserContext::changed);
        Q_EMIT changed();
    }

    QPointer<Application> m_app;
    QMetaObject::Connection m_linkWatch;
};

} // namespace quorvel
