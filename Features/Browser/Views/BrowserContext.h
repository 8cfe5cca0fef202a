#pragma once

// What the browser pane's views read and call outside themselves. The views sit below the
// application layer; the application implements this over its state (AppBrowserContext.h),
// and tests use that same implementation over a real application state.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quorvel {

class BrowserHistory;
class BrowserPage;
class ToolboxStore;

class BrowserContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The session that drives a tab, as the shield names it.
    struct Driver {
        QString sessionId;
        QString agent;
        QString session;
        bool operator==(const Driver &) const = default;
    };

    virtual BrowserPage *page(const QString &group, const ToolTab &tab) = 0;
    virtual BrowserHistory *history() const = 0;
    virtual ToolboxStore *browsers() const = 0;

    // The one-place table: which view shows a page, by the page's identity.
    virtual std::optional<QUuid> pageHost(const QString &pageKey) const = 0;
    virtual void setPageHost(const QString &pageKey, const std::optional<QUuid> &host) = 0;

    virtual std::optional<Driver> drivingSession(const QString &group, const ToolTab &tab) const = 0;
    virtual void takeControl(const QString &group, const ToolTab &tab) = 0;

    virtual bool isBrowserFocused() const = 0;
    virtual void setBrowserFocused(bool focused) = 0;
    virtual int addressBarRequest() const = 0;
    virtual int addressBarAnswered() const = 0;
    virtual void setAddressBarAnswered(int value) = 0;

    virtual void openInBrowser(const QUrl &url) = 0;
    virtual void openExternally(const QUrl &url) = 0;
    virtual void toggleWebInspector() = 0;
    virtual void closeTab(const ToolTab &tab, const QString &group) = 0;
    // " (keys)" of a keymap action, or the empty text.
    virtual QString menuHint(const QString &action) const = 0;
    // The application is drawn dark.
    virtual bool appIsDark() const = 0;
    // Something lies over the content of this window of the application (the search palette,
    // the shortcuts sheet): what floats over a pane there, as the address bar's suggestions do,
    // closes. Its changes come with changed().
    virtual bool coversContent(const QWidget *window) const = 0;

    // Design mode: whether it is on for the key window's group, and its toggle; the pick of an
    // element on a page of the group.
    virtual std::optional<QString> designGroup() const = 0;
    virtual bool isDesigningInKeyWindow() const = 0;
    virtual void toggleDesign() = 0;
    virtual void pickDesignElement(BrowserPage *page, const QString &group) = 0;

    // The globe's drag of an address out of the tab held by `from`.
    virtual bool isToolDragging() const = 0;
    virtual void startAddressDrag(const QString &group, const QUrl &url, const BoxRef &from, const QString &title) = 0;
    virtual void finishToolDrag() = 0;

Q_SIGNALS:
    void changed();
    void pageHostsChanged();
    void addressBarRequestChanged();
    void historyChanged();
};

} // namespace quorvel
