#pragma once

// What the toolbox's views read and call outside themselves: the toolbox store, the drag in
// progress, the titles and marks of tabs, and the application's operations on tabs. The
// views sit below the application layer; the application implements this over its state
// (App/AppToolboxContext.h) and tests do the same over a real application state.

#include "Features/Toolbox/Model/ToolDrag.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"
#include "Features/Toolbox/Views/ToolMakers.h"
#include "Protocol/Session.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QWidget;

namespace quorvel {

class ToolboxStore;
class ToolDropZones;

class ToolboxContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A group a tab can move to: its id and its shown name.
    struct GroupChoice {
        QString id;
        QString name;
    };
    // A canvas of the group that no tab shows.
    struct ClosedCanvas {
        ToolTab tab;
        QString name;
        int boards = 0;
    };

    // ---- state -----------------------------------------------------------------------------
    virtual ToolboxStore *browsers() const = 0;
    virtual ToolDropZones *dropZones() const = 0;
    virtual std::optional<ToolDrag> toolDrag() const = 0;
    virtual bool isBrowserFocused() const = 0;
    virtual void setBrowserFocused(bool focused) = 0;
    virtual bool isBrowserFullScreen() const = 0;
    // The main window shows this computer (not a paired one).
    virtual bool showsThisComputer() const = 0;
    // " (keys)" for a keymap action, or the empty text.
    virtual QString menuHint(const QString &action) const = 0;

    // ---- what a tab shows --------------------------------------------------------------------
    virtual std::optional<QString> livePageTitle(const QString &pageKey) const = 0;
    virtual bool isPageLoading(const QString &pageKey) const = 0;
    virtual QString canvasName(const QString &group, const ToolTab &tab) const = 0;
    virtual std::optional<int> canvasBoardCount(const QString &pageKey) const = 0;
    virtual bool isCanvasBusy(const QString &pageKey) const = 0;
    // The session behind a plan, terminal or changes tab.
    virtual std::optional<Session> tabSession(const ToolTab &tab) const = 0;
    virtual QString planTitle(const ToolTab &tab) const = 0;
    virtual QString terminalTitle(const ToolTab &tab) const = 0;
    virtual bool isPublished(const QString &group, const ToolTab &tab) const = 0;
    virtual int commentCount(const QString &group, const ToolTab &tab) const = 0;

    // ---- menus -------------------------------------------------------------------------------
    virtual std::vector<GroupChoice> toolMoveGroups(const QString &from) const = 0;
    virtual std::optional<QString> moveRefusal(const ToolTab &tab, const QString &group) const = 0;
    virtual std::vector<ClosedCanvas> closedCanvases(const QString &group) const = 0;
    virtual bool canOpenTerminal(const QString &group) const = 0;
    virtual std::optional<ToolboxAddRequest> toolboxAddRequest() const = 0;
    virtual void clearToolboxAddRequest() = 0;

    // ---- operations --------------------------------------------------------------------------
    virtual void closeTab(const ToolTab &tab, const QString &group) = 0;
    virtual void moveToMainWindow(const ToolTab &tab, const QString &group) = 0;
    virtual void moveToNewWindow(const ToolTab &tab, const QString &group) = 0;
    virtual void moveTool(const ToolTab &tab, const QString &from, const QString &to, bool copy) = 0;
    virtual void newBrowser(const QString &group, const BoxRef &box) = 0;
    virtual void addCanvas(const QString &group, const BoxRef &box) = 0;
    virtual void newTerminal(const QString &group, const BoxRef &box) = 0;
    // The main window's full-screen toolbox, or a tool window's own full screen.
    virtual void toggleToolboxAnimated() = 0;
    virtual void toggleWindowFullScreen(const QString &windowId) = 0;

    // ---- a tab's drag ------------------------------------------------------------------------
    // Makes the drag of the tab the application's, with its ghost and pointer tracking, and
    // aims it at once; nothing when a drag is already under way.
    virtual void beginTabDrag(const QString &group, const ToolTab &tab, const BoxRef &from, const QString &title) = 0;
    // Carries out, refuses or ends the drag in progress; nothing without one.
    virtual void finishToolDrag() = 0;

    // ---- views of neighbours -----------------------------------------------------------------
    // The pane of a tab, from the maker its tool's feature registered.
    QWidget *makePane(const QString &group, const ToolTab &tab, QWidget *parent) const
    {
        return m_toolMakers.make(group, tab, parent);
    }
    ToolMakers &toolMakers() { return m_toolMakers; }
    const ToolMakers &toolMakers() const { return m_toolMakers; }
    // The main window's show/hide-toolbox button and the area that moves the window.
    virtual QWidget *makeToolboxToggle(QWidget *parent) = 0;
    virtual QWidget *makeWindowDragArea(QWidget *parent) = 0;

Q_SIGNALS:
    // Anything the views read may have changed.
    void changed();
    // The drag in progress started, moved its target, or ended.
    void toolDragChanged();

private:
    ToolMakers m_toolMakers;
};

} // namespace quorvel
