#pragma once

// The whole content of the main window: the sidebar column beside the sessions column, what
// the sessions area shows (first match: the gallery, the command center page, a previewed past
// conversation, the selected group's panes, the start screen), each under the sessions top row,
// and the sheets and the alert that hang on the window while the state asks for them.
// Of the application it uses: `commandCenter()`, `links()`, `presentation()`, `runtime()`,
// `selection()`, `toolbox()`.

#include "App/AppViews.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QDialog;
class QStackedLayout;

namespace quorvel {

class Application;
struct AppHosts;
class BrowserColumn;
class CustomSidebarSplit;
class Links;
class Presentation;
class SidebarContext;
class SidebarView;
class SessionsTopRow;
class SidebarTopRow;
class ToolboxController;
class Watcher;

class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultSidebarWidth = 600;

    enum class Area { gallery, commandCenter, conversation, groupPanes, empty };
    struct AreaChoice {
        Area area = Area::empty;
        QString title;
        std::optional<QString> subtitle;
    };
    // What the sessions area shows now, with its title and subtitle.
    static AreaChoice chooseArea(const Application &app);
    // Whether the sidebar column is hidden.
    static bool hidesSidebar(const Application &app);
    // The stored width as the split shows it.
    static int clampSidebarWidth(double stored, int available);

    WorkspaceView(Application *app, const AppHosts &hosts, QWidget *parent = nullptr);
    ~WorkspaceView() override;

    SessionsTopRow *sessionsTopRow() const { return m_sessionsTop; }
    SidebarTopRow *sidebarTopRow() const { return m_sidebarTop; }
    QWidget *sidebarColumn() const { return m_sidebar; }
    QWidget *sessionsArea() const { return m_area; }
    Area shownArea() const { return m_shown; }
    QWidget *computerRail() const { return m_rail; }
    CustomSidebarSplit *split() const { return m_split; }
    SidebarView *sidebarView() const { return m_sidebarView; }
    BrowserColumn *browserColumn() const { return m_browserColumn; }

    // Brings everything up to date at once (tests and callers that cannot wait a turn).
    void refresh();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refreshSheets();
    QDialog *sheet(const QString &viewName, const MakeView &make, bool shown, std::function<void()> dismiss,
                   QPointer<QDialog> &slot);

    // Read whole by the area's and the sidebar's choice, and handed on to the sheets.
    Application *m_app;
    Links &m_links;
    Presentation &m_presentation;
    ToolboxController &m_toolbox;
    const AppHosts &m_hosts;
    SidebarContext *m_sidebarContext;
    CustomSidebarSplit *m_split;
    SidebarView *m_sidebarView;
    QWidget *m_sidebar;
    SidebarTopRow *m_sidebarTop;
    QWidget *m_rail;
    QWidget *m_sessionsColumn;
    BrowserColumn *m_browserColumn;
    SessionsTopRow *m_sessionsTop;
    QWidget *m_area;
    QStackedLayout *m_areas;
    Area m_shown = Area::empty;
    Watcher *m_watcher;
    Watcher *m_linkWatcher;
    bool m_laidOut = false;

    QPointer<QDialog> m_newSession, m_publishedLinks, m_pairPhone, m_commandCenterSettings, m_addComputer,
        m_restyle, m_moveProblem, m_toolProblem, m_keyboardDemo;
};

} // namespace quorvel
