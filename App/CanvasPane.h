#pragma once

// The pane of one canvas tab: a header row (the grid mark, the canvas's name over its folder,
// the Publish, comments and Build buttons, the page scheme and comment buttons and the More
// menu) over the tab's canvas page, drawn in one place at a time. A press anywhere on it puts
// the keyboard focus in the toolbox. It lists the canvas folder's
// boards off the main thread whenever the kernel says the folder or a board changed (a paired
// computer's canvas: at each listing its service sends) and renders them when they change;
// whenever the page says it is ready again it gets the theme, the tool and ink and the boards
// anew.
// Of the application it uses: `browser()`, `browsers()`, `canvases()`, `comments()`,
// `environment()`, `links()`, `presentation()`, `selection()`, `toolbox()`.

#include "App/CanvasOverlays.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quorvel {

class Application;

namespace ui {
class ElidedLabel;
}
namespace views {
class CommentsContext;
class CommentsButton;
class CommentsColumnSlot;
} // namespace views
class BrowserContext;
class BrowserController;
class ToolboxStore;
class CanvasBuildButton;
class CanvasController;
class CommentsController;
class FolderWatch;
class LinksWatch;
class Presentation;
class PublishButton;
class ToolboxController;

class CanvasToolControls : public QWidget {
    Q_OBJECT
public:
    CanvasToolControls(Application *app, CanvasPage *page, QString group, ToolTab tab, QWidget *parent = nullptr);
    // The page scheme button: draws the canvas light or dark, apart from the application.
    HeaderIconButton *schemeButton() const { return m_scheme; }
    HeaderIconButton *commentButton() const { return m_comment; }
    QMenu *moreMenu() const { return m_menu; }
    void refresh();
    // Short of room the page scheme button goes first, then the comment button; the ··· menu
    // then offers what they did. Given the room the controls have, as their header leaves it.
    void fitInto(int room);
    // The width of all three buttons.
    int wholeWidth() const;

private:
    // Only the guard against the root going first.
    QPointer<Application> m_app;
    ToolboxStore &m_toolboxStore;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
    BrowserController &m_browser;
    QPointer<CanvasPage> m_page;
    QString m_group;
    ToolTab m_tab;
    bool shownDark() const;
    void toggleScheme();
    void comment();
    HeaderIconButton *m_scheme;
    HeaderIconButton *m_comment;
    QWidget *m_menuButton = nullptr;
    QMenu *m_menu;
};

class CanvasPane : public QWidget {
    Q_OBJECT
public:
    CanvasPane(Application *app, views::CommentsContext *comments, BrowserContext *browser, QString group, ToolTab tab,
               QWidget *parent = nullptr);
    ~CanvasPane() override;

    CanvasPage *page() const { return m_page; }
    OnePlaceWebView *webView() const { return m_web; }
    CanvasToolControls *toolControls() const { return m_controls; }
    ui::ElidedLabel *nameLabel() const { return m_title; }
    // The canvas folder, the home folder written "~"; its tip is the whole path.
    ui::ElidedLabel *folderLabel() const { return m_folderLine; }
    views::CommentsButton *commentsButton() const { return m_commentsButton; }
    // None when the canvas has no folder on this computer.
    PublishButton *publishButton() const { return m_publish; }
    views::CommentsColumnSlot *commentsSlot() const { return m_commentsSlot; }
    CanvasBuildButton *buildButton() const { return m_build; }
    AnnotateToolbar *annotateToolbar() const { return m_toolbar; }
    CanvasZoomBar *zoomBar() const { return m_zoom; }
    DesigningShimmer *shimmer() const { return m_shimmer; }
    const std::vector<CanvasBoard> &boards() const { return m_boards; }
    // A canvas with a new or rewritten board is busy this long after the last such listing.
    static constexpr std::chrono::milliseconds busyFor {2500};

    // One pass of the watch: lists the folder (on a worker thread, one listing at a time) and
    // sends the page what changed; `always` renders in full. A change that comes during a
    // listing is listed again once it is back.
    void relist(bool always = false);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pageReady();
    void sendTheme();
    void sendTool();
    void sendBubbles();
    // The watch's decision for a listing: render, bring the stored zoom, or nothing.
    void decide(std::vector<CanvasBoard> listing);
    void expireBusy();
    // The bars float over the page's bottom edge; the page keeps its own controls clear of them.
    void placeOverlays();
    void sendCover();
    void fitHeader();
    void followDesigning();
    // Tab goes as the pane reads: the header, the page, the bars over its foot, the column.
    void threadTabOrder();
    void threadTabOrderLater();
    bool m_threadAsked = false;

    // Only the guard against the root going first.
    QPointer<Application> m_app;
    Presentation &m_presentation;
    ToolboxStore &m_toolboxStore;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
    CommentsController &m_comments;
    QString m_group;
    ToolTab m_tab;
    QPointer<CanvasPage> m_page;
    ui::ElidedLabel *m_title;
    ui::ElidedLabel *m_folderLine;
    QWidget *m_header = nullptr;
    CanvasToolControls *m_controls;
    views::CommentsButton *m_commentsButton = nullptr;
    PublishButton *m_publish = nullptr;
    views::CommentsColumnSlot *m_commentsSlot = nullptr;
    // The page and, beside it, the comments column; in a pane too narrow for both the column
    // floats over the page's right side instead, so that the page keeps its boards' width.
    QHBoxLayout *m_middle = nullptr;
    void placeCommentsColumn();
    CanvasBuildButton *m_build;
    OnePlaceWebView *m_web;
    AnnotateToolbar *m_toolbar = nullptr;
    CanvasZoomBar *m_zoom = nullptr;
    DesigningShimmer *m_shimmer = nullptr;
    std::vector<CanvasBoard> remoteBoards() const;
    void renderBoards(std::vector<CanvasBoard> boards, bool always);
    FolderWatch *m_folder = nullptr;
    LinksWatch *m_designing = nullptr;
    QTimer m_busyEnd;
    bool m_listing = false;
    bool m_listAgain = false;
    QPointer<MacCanvas> m_remote;
    std::optional<CanvasRef> m_ref;
    std::vector<CanvasBoard> m_boards;
    // What the page was last sent (none: it gets a full render), the zoom last brought to it,
    // the ready count last seen and when the busy mark ends.
    std::optional<std::vector<CanvasBoard>> m_shown;
    std::optional<double> m_lastZoom;
    int m_lastReady = 0;
    std::optional<qint64> m_busyUntil;
    // The state's monotonic clock in milliseconds that the busy time runs on.
    std::function<qint64()> m_clock;
};

} // namespace quorvel
