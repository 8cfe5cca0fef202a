#pragma once

// A tool window: one top-level per `ToolWindowRef`, showing the boxes that the group's layout
// keeps under that window's id, with a "Back to main window" button. It registers itself in
// the application state, restores its stored frame when it opens and stores it again when it
// moves or is resized, reports becoming and leaving the active window, and reports its
// closing, which closes its tabs unless the application is quitting. When its id leaves the
// layout it closes itself.
// Of the application it uses: `browsers()`, `canvases()`, `links()`, `toolbox()`.

#include "Features/Toolbox/Model/ToolboxRefs.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <set>
#include <optional>

class QAbstractButton;

namespace quorvel {

class Application;
class ToolboxStore;
class Links;
class MacLink;
class ToolboxContext;
class ToolboxController;
class ToolboxView;
class Watcher;

class ToolWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 560;
    static constexpr int kMinimumSide = 320;

    // Opens the window for the ref, or brings the one already open forward.
    // `toolbox` is the context every tool window's boxes share (AppHosts::toolbox).
    static ToolWindow *open(Application *app, ToolboxContext *toolbox, const ToolWindowRef &ref, bool activate = true);
    // From now on tool windows may open, and each the toolbox's controller asks for opens here
    // (`ToolboxController::toolWindowRequested`); once per state. The main window's first
    // appearance calls it.
    static void answerRequests(Application *app, ToolboxContext *toolbox);
    // Opens every tool window the stored layouts list, as a launch does.
    static void reopenAll(Application *app, ToolboxContext *toolbox);
    ToolWindow(Application *app, ToolboxContext *toolbox, const ToolWindowRef &ref);
    ~ToolWindow() override;

    const ToolWindowRef &ref() const { return m_ref; }
    // The group's layout has a window of this id.
    bool isListed() const;
    // The group's name, and " · " and the shown tab's title when there is one.
    QString titleText() const;
    QAbstractButton *backButton() const { return m_back; }
    // The window's boxes, while it is listed.
    ToolboxView *content() const;

    // Stores the window's frame, converted to the stored form; writes only on a change.
    void saveFrame();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void restoreFrame();

    // The guard against the root going first (the window may outlive it), and what names a tab.
    QPointer<Application> m_app;
    Links &m_links;
    ToolboxStore *m_toolboxStore;
    ToolboxController &m_toolboxController;
    QPointer<ToolboxContext> m_toolbox;
    ToolWindowRef m_ref;
    QAbstractButton *m_back = nullptr;
    QWidget *m_body = nullptr;
    QPointer<ToolboxView> m_content;
    Watcher *m_watcher = nullptr;
    // Links watched for the sessions that name the group; a link that goes takes its connection.
    std::set<MacLink *> m_watchedLinks;
    std::optional<bool> m_listed;
    bool m_restored = false;
    bool m_closing = false;
    // The end of a move or resize: a frame is stored once the window holds still.
    QTimer m_settle;
};

} // namespace quorvel
