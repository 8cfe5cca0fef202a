// Of the application it uses: `browser()`, `browsers()`, `canvases()`, `comments()`,
// `environment()`, `links()`, `presentation()`, `selection()`, `toolbox()`.

#include "App/CanvasPane.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "Features/Toolbox/Model/ToolMoves.h"

#include "App/LinksWatch.h"
#include "Features/System/Model/FolderWatch.h"
#include "App/BrowserController.h"
#include "App/CanvasController.h"
#include "App/CommentsController.h"

#include "App/CanvasBuildButton.h"

#include "Features/Canvas/Model/CanvasViewRules.h"

#include "Features/Browser/Model/PageScheme.h"
#include "Features/Browser/Views/BrowserContext.h"
#include "Features/Canvas/Model/CanvasMessages.h"
#include "Features/Canvas/Views/CanvasPage.h"
#include "Features/Launcher/Views/RevealInFiles.h"
#include "Features/Comments/Model/MacComments.h"
#include "Features/Comments/Views/CommentsContext.h"
#include "Features/Comments/Views/CommentsButton.h"
#include "Features/Comments/Views/CommentsColumnSlot.h"
#include "Features/Publishing/Model/MacPublishing.h"
#include "App/AppPublishingContext.h"
#include "App/ToolboxController.h"
#include "Features/Publishing/Views/PublishPopover.h"
#include "Link/MacLink.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Onboarding/Model/ProjectChoices.h"
#include "UI/Controls/FocusChain.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/Controls/MenuButton.h"
#include "UI/ThemedPalette.h"

#include <QFutureWatcher>
#include <QtConcurrent>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QTimer>

#include <utility>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

// ---- tool controls ------------------------------------------------------------------------------

CanvasToolControls::CanvasToolControls(Application *app, CanvasPage *page, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_app(app), m_toolboxStore(*app->browsers()), m_canvases(*app->canvases()), m_toolbox(*app->toolbox()),
      m_browser(*app->browser()), m_page(page), m_group(std::move(group)), m_tab(std::move(tab))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_scheme = new HeaderIconButton(int(ui::Iconoir::sunLight), this);
    m_scheme->setCheckable(true);
    m_scheme->setAccessibleName(QStringLiteral("Page appearance"));
    m_comment = new HeaderIconButton(int(ui::Iconoir::messageText), this);
    m_comment->setCheckable(true);
    m_comment->setAccessibleName(QStringLiteral("Add comment"));
    auto *more = new ui::MenuButton(this);
    m_menuButton = more;
    more->setIcon(ui::icons::icon(ui::Iconoir::moreHoriz, 15));
    // Its picture is drawn in the ink of the moment.
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, more,
            [more] { more->setIcon(ui::icons::icon(ui::Iconoir::moreHoriz, 15)); });
    more->setAutoRaise(true);
    more->setFixedSize(28, 28);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
    more->setAccessibleName(QStringLiteral("More"));
    m_menu = new QMenu(more);
    more->setMenu(m_menu);
    row->addWidget(m_scheme);
    row->addWidget(m_comment);
    row->addWidget(more);
    connect(m_scheme, &QAbstractButton::clicked, this, &CanvasToolControls::toggleScheme);
    connect(m_comment, &QAbstractButton::clicked, this, &CanvasToolControls::comment);
    connect(m_menu, &QMenu::aboutToShow, this, &CanvasToolControls::refresh);
    connect(&app->selection(), &Selection::designGroupChanged, this, &CanvasToolControls::refresh);
    connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, this, &CanvasToolControls::refresh);
    connect(&m_canvases, &CanvasController::annotateToolsChanged, this, &CanvasToolControls::refresh);
    // The scheme can also be flipped from the Toolbox menu, and follows the appearance.
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, &CanvasToolControls::refresh);
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &CanvasToolControls::refresh);
    if (page)
        connect(page, &WebPage::urlChanged, this, &CanvasToolControls::refresh);
    ui::tagComponent(this, QStringLiteral("ToolControls"));
    // Never squeezed: the header's publish button gives up its word first.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

void CanvasToolControls::toggleScheme()
{
    if (!m_app)
        return;
    m_toolboxStore.setCanvasScheme(pageScheme::next(shownDark()), m_tab.id, m_group);
    refresh();
}

void CanvasToolControls::comment()
{
    if (m_app)
        m_canvases.setAnnotateTool(CanvasAnnotate::Tool::comment, m_group);
    refresh();
}

int CanvasToolControls::wholeWidth() const
{
    const QMargins margins = layout()->contentsMargins();
    return margins.left() + margins.right() + m_scheme->width() + m_comment->width() + m_menuButton->width() + 2 * layout()->spacing();
}

void CanvasToolControls::fitInto(int room)
{
    const int all = wholeWidth();
    const bool scheme = room >= all;
    const bool comment = room >= all - m_scheme->width() - layout()->spacing();
    if (m_scheme->isHidden() == scheme)
        m_scheme->setVisible(scheme);
    if (m_comment->isHidden() == comment)
        m_comment->setVisible(comment);
}

bool CanvasToolControls::shownDark() const
{
    const bool appDark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
    return m_app && pageScheme::shownDark(m_toolboxStore.canvasScheme(m_tab.id, m_group), appDark);
}

void CanvasToolControls::refresh()
{
    if (!m_app)
        return;
    const bool appDark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
    const bool dark = shownDark();
    m_scheme->setIcon(int(dark ? ui::Iconoir::halfMoon : ui::Iconoir::sunLight));
    m_scheme->setChecked(dark != appDark);
    m_scheme->setToolTip(dark ? QStringLiteral("Page shown dark \u00B7 Click for light") : QStringLiteral("Page shown light \u00B7 Click for dark"));
    m_scheme->setAccessibleDescription(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    m_scheme->update();
    const bool commenting = m_canvases.isCanvasFront(m_group) && m_canvases.annotateTool(m_group) == CanvasAnnotate::Tool::comment;
    const bool hasAddress = m_page && !m_page->url().isEmpty();
    m_comment->setChecked(commenting);
    m_comment->setEnabled(hasAddress);
    m_comment->setToolTip(commenting ? QStringLiteral("Stop commenting") : QStringLiteral("Add a comment: click an element on a board"));
    m_comment->update();

    m_menu->clear();
    QPointer<Application> app = m_app;
    ToolboxController *toolbox = &m_toolbox;
    BrowserController *browser = &m_browser;
    const QString group = m_group;
    const ToolTab tab = m_tab;
    // What the buttons that gave way for room did.
    if (m_scheme->isHidden())
        m_menu->addAction(dark ? QStringLiteral("Light Page") : QStringLiteral("Dark Page"), this, &CanvasToolControls::toggleScheme);
    if (m_comment->isHidden())
        m_menu->addAction(commenting ? QStringLiteral("Stop Commenting") : QStringLiteral("Add Comment"), this, &CanvasToolControls::comment)
            ->setEnabled(hasAddress);
    if (m_scheme->isHidden() || m_comment->isHidden())
        m_menu->addSeparator();
    // A paired computer's folder is not on this disk: no frame shows it.
    if (!m_canvases.remoteCanvasLink(m_group))
        m_menu->addAction(QStringLiteral("Show in Files"), this, [app, canvases = &m_canvases, tab, group] {
            if (app)
                if (const auto folder = canvases->canvasFolder(tab, group))
                    revealInFiles(*folder);
        });
    QAction *inspector = m_menu->addAction(QStringLiteral("Show Web Inspector"), this, [app, browser] {
        if (app)
            browser->toggleWebInspector();
    });
    inspector->setEnabled(hasAddress);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Close Canvas"), this, [app, toolbox, tab, group] {
        // After the menu is done: closing the tab takes this pane and its menu away.
        QMetaObject::invokeMethod(app, [app, toolbox, tab, group] {
            if (app)
                toolbox->closeTab(tab, group);
        }, Qt::QueuedConnection);
    });
}

// ---- the pane -----------------------------------------------------------------------------------

CanvasPane::CanvasPane(Application *app, views::CommentsContext *comments, BrowserContext *browser, QString group, ToolTab tab,
                       QWidget *parent)
    : QWidget(parent), m_app(app), m_presentation(app->presentation()), m_toolboxStore(*app->browsers()), m_canvases(*app->canvases()),
      m_toolbox(*app->toolbox()), m_comments(*app->comments()), m_group(std::move(group)), m_tab(std::move(tab))
{
    ui::tagComponent(this, QStringLiteral("CanvasPane"));
    setAccessibleName(QStringLiteral("Canvas"));
    m_clock = app->environment().canvasClock;
    m_page = m_canvases.canvasPage(m_group, m_tab);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header row: the grid mark, the canvas's name over its folder, then the controls.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("CanvasHeader"));
    header->setFixedHeight(44);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(8);
    auto *grid = new ui::IconImage(ui::Iconoir::viewGrid, 13, header);
    grid->setObjectName(QStringLiteral("CanvasGrid"));
    grid->setColor(ui::Palette::gold.color());
    row->addWidget(grid);
    auto *titleBox = new QWidget(header);
    auto *titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(2);
    m_title = new ui::ElidedLabel(QString(), titleBox);
    m_title->setObjectName(QStringLiteral("CanvasName"));
    m_title->setFont(ui::Typography::bodyStrong.font());
    m_title->setElideMode(Qt::ElideRight);
    ui::setThemedColor(m_title, QPalette::WindowText, ui::Palette::ink);
    m_folderLine = new ui::ElidedLabel(QString(), titleBox);
    m_folderLine->setObjectName(QStringLiteral("CanvasFolder"));
    m_folderLine->setFont(ui::Typography::mono.font());
    m_folderLine->setElidesPath(true);
    ui::setThemedColor(m_folderLine, QPalette::WindowText, ui::Palette::inkMuted);
    titles->addWidget(m_title);
    titles->addWidget(m_folderLine);
    // The title block gives up width before any control does.
    titleBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(titleBox, 1);
    row->addSpacing(8);
    const auto folder = m_canvases.canvasFolder(m_tab, m_group);
    // Only this computer's service publishes, so the button works on its canvas folder.
    if (folder) {
        m_publish = new PublishButton(new AppPublishingContext(app, header), m_group, m_tab.id, *folder, header);
        row->addWidget(m_publish);
    }
    m_commentsButton = new views::CommentsButton(comments, m_group, m_tab, header);
    row->addWidget(m_commentsButton);
    m_build = new CanvasBuildButton(app, m_group, m_tab, header);
    row->addWidget(m_build);
    m_controls = new CanvasToolControls(app, m_page, m_group, m_tab, header);
    row->addWidget(m_controls);
    // A paired computer's canvas lies in its project there; the folder is shown as it names it.
    QString shownFolder = folder.value_or(QString());
    if (!folder && m_canvases.remoteCanvasLink(m_group))
        shownFolder = Canvas::canvasFolder(m_canvases.remoteCanvasRef(m_group, m_tab).cwd + QStringLiteral("/.quorvel/canvas"), m_group,
                                           m_tab.canvasId().value_or(Canvas::sharedId))
                          .value_or(QString());
    m_folderLine->setText(folder ? ProjectChoices::displayPath(shownFolder, QDir::homePath()) : shownFolder);
    m_folderLine->setToolTip(ui::plainTip(shownFolder));
    column->addWidget(header);
    m_header = header;
    header->installEventFilter(this);
    column->addWidget(new ui::Hairline(Qt::Horizontal, this));
    m_middle = new QHBoxLayout;
    m_middle->setContentsMargins(0, 0, 0, 0);
    m_middle->setSpacing(0);
    m_web = new OnePlaceWebView(browser, m_page, this);
    m_middle->addWidget(m_web, 1);
    m_commentsSlot = new views::CommentsColumnSlot(comments, m_group, m_tab, this);
    m_middle->addWidget(m_commentsSlot);
    m_commentsSlot->installEventFilter(this);
    column->addLayout(m_middle, 1);
    m_shimmer = new DesigningShimmer(this);
    m_toolbar = new AnnotateToolbar(app, m_group, this);
    m_zoom = new CanvasZoomBar(app, m_group, m_tab, this);
    m_web->installEventFilter(this);
    // The page's own drawing widget comes and goes with the page: presses are seen on their way.
    qApp->installEventFilter(this);
    connect(&m_canvases, &CanvasController::canvasesDrawnOnChanged, this, &CanvasPane::followDesigning);

    // No page when the web engine cannot start: the view says so in its place.
    PluginBridge *bridge = m_page ? m_page->bridge() : nullptr;
    if (bridge)
        connect(bridge, &PluginBridge::readyCountChanged, this, &CanvasPane::pageReady);
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this, &CanvasPane::sendTheme);
    connect(&app->selection(), &Selection::designGroupChanged, this, &CanvasPane::sendTool);
    for (auto signal : {&CanvasController::annotateToolsChanged, &CanvasController::annotateInkChanged})
        connect(&m_canvases, signal, this, &CanvasPane::sendTool);
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, [this] {
        sendTheme();
        sendTool();
    });
    connect(&m_comments, &CommentsController::activeCommentThreadChanged, this, &CanvasPane::sendBubbles);
    for (MacLink *link : app->links().allLinks()) {
        if (link->client<MacComments>())
            connect(link->client<MacComments>(), &MacComments::threadsChanged, this, &CanvasPane::sendBubbles);
        if (link->client<MacPublishing>())
            connect(link->client<MacPublishing>(), &MacPublishing::linksChanged, this, &CanvasPane::sendBubbles);
    }
    connect(&m_canvases, &CanvasController::canvasNamesChanged, this, [this] { m_title->setText(m_app ? m_canvases.canvasName(m_group, m_tab) : QString()); });
    m_title->setText(m_canvases.canvasName(m_group, m_tab));
    sendTheme();
    if (MacLink *remote = m_canvases.remoteCanvasLink(m_group)) {
        // A paired computer's canvas is followed through its service; each listing renders.
        m_remote = remote->client<MacCanvas>();
        m_ref = m_canvases.remoteCanvasRef(m_group, m_tab);
        m_remote->follow(*m_ref);
        connect(m_remote, &MacCanvas::listsChanged, this, [this] { relist(); });
    }
    // This computer's canvas folder is listed again whenever the kernel says it changed; a
    // zoom stored or shown elsewhere goes to the page as it changes.
    if (!m_ref && m_page) {
        m_folder = new FolderWatch(this);
        connect(m_folder, &FolderWatch::changed, this, [this] { relist(); });
        m_folder->setFolders({m_page->folder()});
    }
    connect(&m_toolboxStore, &ToolboxStore::statesChanged, this, [this] { relist(); });
    connect(&m_canvases, &CanvasController::canvasZoomShownChanged, this, [this] { relist(); });
    // Whether a session designs on it follows the sessions and their activity.
    m_designing = new LinksWatch(&app->links(), [this] { followDesigning(); }, this);
    m_designing->alsoWatchLinks(&MacLink::activityChanged);
    m_designing->alsoWatch(&app->links(), &Links::shownComputerChanged);
    m_busyEnd.setSingleShot(true);
    connect(&m_busyEnd, &QTimer::timeout, this, &CanvasPane::expireBusy);
    if (bridge && bridge->readyCount() > 0)
        pageReady();
}

CanvasPane::~CanvasPane()
{
    // The busy mark goes with the pane; after the views that read it have finished taking
    // this pane away.
    if (m_app && m_busyUntil)
        QMetaObject::invokeMethod(m_app, [app = m_app, canvases = &m_canvases, key = toolMoves::pageKey(m_group, m_tab)] {
            if (app && canvases->canvasBusy().count(key))
                canvases->changeCanvasBusy([&](auto &busy) { busy.erase(key); });
        }, Qt::QueuedConnection);
    // Unfollowing drops the listing and tells its watchers: this pane, half gone, is not one.
    if (m_remote && m_ref) {
        disconnect(m_remote, nullptr, this, nullptr);
        m_remote->unfollow(*m_ref);
    }
}

std::vector<CanvasBoard> CanvasPane::remoteBoards() const
{
    if (m_remote)
        if (const auto listing = m_remote->listing(*m_ref))
            return MacCanvas::boards(*listing);
    return {};
}

void CanvasPane::relist(bool always)
{
    expireBusy();
    followDesigning();
    if (!m_app || !m_page)
        return;
    const int ready = m_page->bridge()->readyCount();
    // A reloaded page shows nothing: it gets everything again.
    if (ready != m_lastReady || always) {
        m_shown.reset();
        m_lastReady = ready;
    }
    if (ready == 0)
        return;
    if (m_ref) {
        decide(remoteBoards());
        return;
    }
    // Listing reads the head of every board: it stays off the main thread, one at a time.
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    m_listing = true;
    auto *watcher = new QFutureWatcher<std::vector<CanvasBoard>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_listing = false;
        if (m_app && m_page && m_page->bridge()->readyCount() > 0)
            decide(watcher->result());
        if (std::exchange(m_listAgain, false))
            relist();
    });
    watcher->setFuture(QtConcurrent::run(&Canvas::boards, m_page->folder()));
}

void CanvasPane::decide(std::vector<CanvasBoard> listing)
{
    const QString key = toolMoves::pageKey(m_group, m_tab);
    const auto stored = m_toolboxStore.canvasZoom(m_tab.id, m_group);
    const auto shownZoom = m_canvases.canvasZoomShown().find(key);
    const WatchStep step = watchStep(m_shown, listing, stored, m_lastZoom,
                                     shownZoom != m_canvases.canvasZoomShown().end() ? std::optional(shownZoom->second) : std::nullopt);
    if (step.adoptStoredZoom)
        m_lastZoom = stored;
    if (step.send == WatchStep::Send::nothing)
        return;
    if (step.busy) {
        m_busyUntil = m_clock() + busyFor.count();
        m_busyEnd.start(busyFor);
        if (!m_canvases.canvasBusy().count(key))
            m_canvases.changeCanvasBusy([&](auto &busy) { busy.insert(key); });
    }
    if (step.send == WatchStep::Send::render)
        m_page->bridge()->sendSoon(CanvasCommand {CanvasCommand::Render {canvasBoardBase(), listing, step.zoom}}.message());
    else
        m_page->bridge()->sendSoon(CanvasCommand {CanvasCommand::SetZoom {step.zoom}}.message());
    const auto count = m_canvases.canvasBoardCounts().find(key);
    if (count == m_canvases.canvasBoardCounts().end() || count->second != int(listing.size()))
        m_canvases.changeCanvasBoardCounts([&](auto &m) { m[key] = int(listing.size()); });
    const QString name = Canvas::displayName(m_tab.id.value_or(Canvas::sharedId), m_page->folder(), listing);
    const auto known = m_canvases.canvasNames().find(key);
    if (known == m_canvases.canvasNames().end() || known->second != name)
        m_canvases.changeCanvasNames([&](auto &m) { m[key] = name; });
    m_boards = listing;
    m_shown = std::move(listing);
    m_lastZoom = stored;
}

void CanvasPane::expireBusy()
{
    if (!m_busyUntil)
        return;
    // The state's clock may stand behind (a test's): looked at again after what it says is left.
    if (const qint64 left = *m_busyUntil - m_clock(); left > 0) {
        m_busyEnd.start(int(std::min<qint64>(left, busyFor.count())));
        return;
    }
    m_busyUntil.reset();
    const QString key = toolMoves::pageKey(m_group, m_tab);
    if (m_app && m_canvases.canvasBusy().count(key))
        m_canvases.changeCanvasBusy([&](auto &busy) { busy.erase(key); });
}

void CanvasPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCommentsColumn();
    placeOverlays();
}

void CanvasPane::placeCommentsColumn()
{
    if (!m_commentsSlot || !m_middle)
        return;
    const int columnWidth = m_commentsSlot->sizeHint().width();
    const bool floats = columnWidth > 0 && width() - columnWidth < leastPageWidth;
    const bool inRow = m_middle->indexOf(m_commentsSlot) >= 0;
    if (floats && inRow)
        m_middle->removeWidget(m_commentsSlot);
    else if (!floats && !inRow)
        m_middle->addWidget(m_commentsSlot);
    if (floats) {
        const QRect page = m_web->geometry();
        m_commentsSlot->setGeometry(width() - columnWidth, page.top(), columnWidth, page.height());
        m_commentsSlot->raise();
    }
}

void CanvasPane::threadTabOrderLater()
{
    if (std::exchange(m_threadAsked, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_threadAsked = false;
        threadTabOrder();
    });
}

void CanvasPane::threadTabOrder()
{
    // The page's drawing surface is made when the page loads, after the bars laid over it, and
    // Qt put it at the window's end of the Tab order. The header goes just before the page, the
    // bars over its foot follow it as they read (the higher first, then the left), then the
    // column. The page itself is not moved: its surface stands in for the engine's view, which
    // takes no Tab itself and must stay beside it.
    if (!m_header || !m_toolbar || !m_zoom)
        return;
    QWidget *previous = ui::lastInFocusChain(m_header);
    if (QWidget *page = ui::lastInFocusChain(m_web)) {
        QList<QWidget *> header;
        for (QWidget *w = m_header->nextInFocusChain(); w && w != m_header; w = w->nextInFocusChain())
            if (m_header->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
                header << w;
        ui::precedeInFocusChain(ui::entryInFocusChain(m_web), header);
        previous = page;
    }
    if (!previous)
        return;
    QList<QWidget *> bars {m_toolbar, m_zoom};
    std::stable_sort(bars.begin(), bars.end(), [](const QWidget *a, const QWidget *b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    if (m_commentsSlot)
        bars << m_commentsSlot;
    for (QWidget *part : std::as_const(bars)) {
        ui::followInFocusChain(previous, part);
        if (QWidget *last = ui::lastInFocusChain(part))
            previous = last;
    }
}

bool CanvasPane::eventFilter(QObject *watched, QEvent *event)
{
    // What the page or the column makes later (the page's surface, a thread) is put in order.
    if (event->type() == QEvent::ChildAdded && watched->isWidgetType() && m_web
        && (watched == m_web || m_web->isAncestorOf(static_cast<QWidget *>(watched))
            || (m_commentsSlot && (watched == m_commentsSlot || m_commentsSlot->isAncestorOf(static_cast<QWidget *>(watched))))))
        threadTabOrderLater();
    // A press anywhere on the pane, the page included, puts the keyboard focus in the toolbox;
    // the press goes on to whatever it was for.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && m_app
        && (watched == this || isAncestorOf(static_cast<QWidget *>(watched))))
        m_presentation.setBrowserFocused(true);
    if (watched == m_web && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        placeOverlays();
    if (watched == m_header && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        fitHeader();
    // The column took or gave up its width (a link published, the column opened or closed).
    if (watched == m_commentsSlot
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, [this] {
            placeCommentsColumn();
            placeOverlays();
        });
    return QWidget::eventFilter(watched, event);
}

void CanvasPane::fitHeader()
{
    if (!m_header || !m_controls)
        return;
    // The room the rest of the header leaves the controls, at the least the rest takes: read
    // from each item, as the layout's own sums are brought up to date only later.
    auto *row = static_cast<QBoxLayout *>(m_header->layout());
    const QMargins margins = row->contentsMargins();
    int rest = margins.left() + margins.right();
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (item->widget() == m_controls) {
            ++shown;
            continue;
        }
        if (item->spacerItem()) {
            rest += item->minimumSize().width();
            continue;
        }
        if (item->isEmpty())
            continue;
        rest += item->minimumSize().width();
        ++shown;
    }
    rest += std::max(0, shown - 1) * row->spacing();
    const int room = m_header->width() - rest;
    // The publish button gives up its word first, whole: a word cut to part of it would say
    // less than the globe alone, whose tip and name it stays.
    if (m_publish) {
        const int least = m_publish->minimumSizeHint().width();
        const bool whole = room >= m_controls->wholeWidth() + m_publish->sizeHint().width() - least;
        if (const int widest = whole ? QWIDGETSIZE_MAX : least; m_publish->maximumWidth() != widest)
            m_publish->setMaximumWidth(widest);
    }
    m_controls->fitInto(room);
}

void CanvasPane::placeOverlays()
{
    if (!m_toolbar || !m_zoom || !m_shimmer)
        return;
    const QRect page = m_web->geometry();
    // The canvas's own room: the page, less the comments column where it floats over it. The
    // bars sit in it, each only while it fits there, so that none covers the column.
    QRect own = page;
    if (m_commentsSlot && !m_commentsSlot->isHidden() && m_middle->indexOf(m_commentsSlot) < 0)
        own.setRight(std::min(own.right(), m_commentsSlot->geometry().left() - 1));
    m_shimmer->setGeometry(own);
    const QSize bar = m_toolbar->size();
    const bool barFits = bar.width() <= own.width();
    if (m_toolbar->isHidden() == barFits)
        m_toolbar->setVisible(barFits);
    // Centred under the page, with the zoom bar's margin from its edges while there is room for it.
    const int centred = own.left() + (own.width() - bar.width()) / 2;
    const int margin = std::clamp((own.width() - bar.width()) / 2, 0, zoomBarMargin);
    m_toolbar->move(std::clamp(centred, own.left() + margin, std::max(own.left() + margin, own.right() + 1 - margin - bar.width())),
                    page.bottom() + 1 - zoomBarMargin - bar.height());
    const QSize zoom = m_zoom->size();
    const bool zoomFits = zoom.width() + 2 * zoomBarMargin <= own.width();
    if (m_zoom->isHidden() == zoomFits)
        m_zoom->setVisible(zoomFits);
    const int lift = liftsZoomBar(own.width(), barFits ? bar.width() : 0, zoom.width()) ? zoomBarLifted : zoomBarMargin;
    m_zoom->move(own.right() + 1 - zoomBarMargin - zoom.width(), page.bottom() + 1 - lift - zoom.height());
    m_shimmer->raise();
    m_toolbar->raise();
    m_zoom->raise();
    sendCover();
    threadTabOrderLater();
}

void CanvasPane::sendCover()
{
    if (!m_page || m_page->bridge()->readyCount() == 0 || !m_web)
        return;
    std::vector<QRectF> cover;
    for (QWidget *bar : {static_cast<QWidget *>(m_toolbar), static_cast<QWidget *>(m_zoom)})
        if (bar->width() > 0 && !bar->isHidden())
            cover.push_back(QRectF(bar->geometry().translated(-m_web->pos())));
    if (cover.empty())
        return;
    m_page->bridge()->sendSoon(CanvasCommand {CanvasCommand::Cover {std::move(cover)}}.message());
}

void CanvasPane::followDesigning()
{
    if (m_app && m_page && m_shimmer)
        m_shimmer->setOn(m_canvases.isDesigningOn(m_tab, m_group, m_page->folder()));
}

void CanvasPane::pageReady()
{
    sendCover();
    sendTheme();
    sendTool();
    sendBubbles();
    relist(true);
}

void CanvasPane::sendBubbles()
{
    if (!m_app || !m_page || m_page->bridge()->readyCount() == 0)
        return;
    std::vector<CommentBubble> bubbles;
    if (const auto published = m_canvases.canvasPublishedLink(m_group, m_tab); published && published->first->client<MacComments>()) {
        const QString &token = published->second.token;
        const auto &all = published->first->client<MacComments>()->threads();
        const auto threads = all.find(token);
        const auto active = m_comments.activeCommentThread().find(token);
        if (threads != all.end())
            bubbles = CommentBubble::bubbles(threads->second, active != m_comments.activeCommentThread().end() ? std::optional(active->second) : std::nullopt);
    }
    m_page->bridge()->sendSoon(CanvasCommand {CanvasCommand::Comments {std::move(bubbles), true}}.message());
}

void CanvasPane::sendTheme()
{
    // Until the page draws, and behind it, the view shows the appearance's background.
    if (m_page)
        m_page->setBackgroundColor(ui::Palette::background.current());
    if (!m_app || !m_page || m_page->bridge()->readyCount() == 0)
        return;
    const bool appDark = ui::EffectiveAppearance::current() == ui::ColorScheme::dark;
    const bool dark = pageScheme::shownDark(m_toolboxStore.canvasScheme(m_tab.id, m_group), appDark);
    m_page->bridge()->sendSoon(CanvasCommand {CanvasCommand::Theme {dark}}.message());
}

void CanvasPane::sendTool()
{
    if (m_app && m_page && m_page->bridge()->readyCount() > 0)
        m_canvases.syncAnnotateTool(m_group);
}

void CanvasPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
}

} // namespace quorvel
