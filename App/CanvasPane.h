#pragma once

// The pane of one canvas tab: a header row (the canvas's name, the comment button and the More
// menu) over the tab's canvas page, drawn in one place at a time. It lists the canvas folder's
// boards every 0.4 s off the main thread (a paired computer's canvas: at each listing its
// service sends) and renders them when they change; whenever the page says it is ready again it
// gets the theme, the tool and ink and the boards anew.

#include "App/AppState.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/Canvas/Model/Canvas.h"
#include "Features/Canvas/Model/MacCanvas.h"
#include "Features/Canvas/Views/CanvasPage.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace quorvel {

class CanvasToolControls : public QWidget {
    Q_OBJECT
public:
    CanvasToolControls(AppState *app, CanvasPage *page, QString group, ToolTab tab, QWidget *parent = nullptr);
    HeaderIconButton *commentButton() const { return m_comment; }
    QMenu *moreMenu() const { return m_menu; }
    void refresh();

private:
    QPointer<AppState> m_app;
    QPointer<CanvasPage> m_page;
    QString m_group;
    ToolTab m_tab;
    HeaderIconButton *m_comment;
    QMenu *m_menu;
};

class CanvasPane : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds listEvery {400};

    CanvasPane(AppState *app, QString group, ToolTab tab, QWidget *parent = nullptr);
    ~CanvasPane() override;

    CanvasPage *page() const { return m_page; }
    OnePlaceWebView *webView() const { return m_web; }
    CanvasToolControls *toolControls() const { return m_controls; }
    const std::vector<CanvasBoard> &boards() const { return m_boards; }
    // Lists the folder (on a worker thread, one listing at a time); renders when the boards
    // changed or `always`.
    void relist(bool always = false);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void pageReady();
    void sendTheme();
    void sendTool();
    void sendBubbles();
    // A zoom stored from elsewhere (Fit Canvas) goes to the page.
    void followStoredZoom();

    QPointer<AppState> m_app;
    QString m_group;
    ToolTab m_tab;
    QPointer<CanvasPage> m_page;
    QLabel *m_title;
    CanvasToolControls *m_controls;
    OnePlaceWebView *m_web;
    std::vector<CanvasBoard> remoteBoards() const;
    void renderBoards(std::vector<CanvasBoard> boards, bool always);
    QTimer m_lister;
    bool m_listing = false;
    bool m_renderWhenListed = false;
    QPointer<MacCanvas> m_remote;
    std::optional<CanvasRef> m_ref;
    std::vector<CanvasBoard> m_boards;
    bool m_rendered = false;
    std::optional<double> m_storedZoom;
};

} // namespace quorvel
