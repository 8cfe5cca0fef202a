// Of the application it uses: `browsers()`, `canvases()`, `links()`, `toolbox()`.

#include "App/ToolWindow.h"

#include "App/Application.h"
#include "App/CanvasController.h"
#include "App/ScreenFrames.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "App/AppSidebarContext.h"
#include "Features/Sidebar/Views/SidebarToolRows.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Views/ToolboxView.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"
#include "UI/Controls/ComponentTag.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

namespace quorvel {

namespace {

// The capsule that puts the window's tabs back into the main window's toolbox.
class BackToMainButton : public QAbstractButton {
public:
    explicit BackToMainButton(QWidget *parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("BackToMainButton"));
        ui::tagComponent(this, QStringLiteral("BackToMainButton"));
        setText(QStringLiteral("Back to main window"));
        setToolTip(QStringLiteral("Put these tabs back in the main window's toolbox and close this window"));
        setCursor(Qt::PointingHandCursor);
        setFont(ui::Typography::caption);
    }

    QSize sizeHint() const override
    {
        const qreal icon = 13 * 4.0 / 3;
        return QSize(int(10 + icon + 6 + QFontMetricsF(font()).horizontalAdvance(text()) + 10 + 1), 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, QColor(ui::Palette::sunken));
        p.setPen(QPen(QColor(ui::Palette::lineStrong), 1));
        p.drawPath(capsule);
        const QColor ink = ui::Palette::inkSecondary;
        const qreal icon = 13 * 4.0 / 3;
        ui::icons::paint(p, ui::Iconoir::sidebarCollapse, QRectF(10, (height() - icon) / 2, icon, icon), ink,
                         ui::icons::strokeWidthForWeight(QFont::DemiBold));
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(10 + icon + 6, 0, width() - (10 + icon + 6), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

} // namespace

ToolWindow *ToolWindow::open(Application *app, ToolboxContext *toolbox, const ToolWindowRef &ref, bool activate)
{
    ToolboxController::watchTermination();
    const auto it = app->toolbox()->toolWindows.find(ref.id);
    if (it != app->toolbox()->toolWindows.end() && it->second && it->second->isVisible()) {
        // A second window for the same tool window: the first comes forward instead.
        QWidget *first = it->second;
        first->raise();
        first->activateWindow();
        return qobject_cast<ToolWindow *>(first);
    }
    auto *window = new ToolWindow(app, toolbox, ref);
    app->toolbox()->toolWindows[ref.id] = window;
    if (!activate)
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (activate) {
        window->raise();
        window->activateWindow();
    }
    return window;
}

void ToolWindow::answerRequests(Application *app, ToolboxContext *context)
{
    ToolboxController *toolbox = app->toolbox();
    if (toolbox->canOpenToolWindows())
        return;
    toolbox->allowToolWindows();
    QObject::connect(toolbox, &ToolboxController::toolWindowRequested, app, [app, context](const ToolWindowRef &ref) { open(app, context, ref); });
}

void ToolWindow::reopenAll(Application *app, ToolboxContext *toolbox)
{
    if (!app->browsers())
        return;
    // Behind the main window, which stays the active one at a start.
    for (const ToolWindowRef &ref : app->browsers()->allToolWindows())
        open(app, toolbox, ref, false);
}

ToolWindow::ToolWindow(Application *app, ToolboxContext *toolbox, const ToolWindowRef &ref)
    : QWidget(nullptr, Qt::Window), m_app(app), m_links(app->links()), m_toolboxStore(app->browsers()), m_toolboxController(*app->toolbox()),
      m_toolbox(toolbox), m_ref(ref)
{
    setObjectName(QStringLiteral("ToolWindowView"));
    ui::tagComponent(this, QStringLiteral("ToolWindowView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinimumSide, kMinimumSide);
    resize(kDefaultWidth, kDefaultHeight);
    setAutoFillBackground(true);
    ui::setThemedColor(this, QPalette::Window, ui::Palette::background);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->addStretch(1);
    m_back = new BackToMainButton(bar);
    row->addWidget(m_back);
    column->addWidget(bar);
    m_body = new QWidget(this);
    m_body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_toolboxController.backToMain(m_ref);
    });

    m_settle.setSingleShot(true);
    m_settle.setInterval(250);
    connect(&m_settle, &QTimer::timeout, this, &ToolWindow::saveFrame);

    m_watcher = new Watcher([this] { refresh(); }, this);
    if (m_toolboxStore)
        m_watcher->watch(m_toolboxStore, &ToolboxStore::statesChanged);
    for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged})
        m_watcher->watch(&m_links, signal);
    m_watcher->watch(app->canvases(), &CanvasController::canvasNamesChanged);
    refresh();
}

ToolWindow::~ToolWindow() = default;

ToolboxView *ToolWindow::content() const
{
    return m_content;
}

bool ToolWindow::isListed() const
{
    if (!m_app || !m_toolboxStore)
        return false;
    const ToolboxLayout layout = m_toolboxStore->state(m_ref.group).layout();
    return std::any_of(layout.windows.begin(), layout.windows.end(),
                       [&](const ToolWindowState &w) { return w.id == m_ref.id; });
}

QString ToolWindow::titleText() const
{
    if (!m_app)
        return {};
    std::vector<Session> members;
    for (MacLink *link : m_links.allLinks())
        for (const Session &s : link->sessions())
            if (s.group.value_or(s.id) == m_ref.group)
                members.push_back(s);
    const std::vector<SessionGroup> groups = SessionGroup::groups(members);
    const QString name = groups.empty() ? m_ref.group.section(QLatin1Char('/'), -1) : groups.front().name();
    const auto tab = m_toolboxStore ? m_toolboxStore->state(m_ref.group).layout().activeTab(m_ref.id) : std::nullopt;
    if (!tab)
        return name;
    const AppSidebarContext context(m_app);
    return name + QStringLiteral(" \u00B7 ") + ToolRowContent::of(context, m_ref.group, *tab).title;
}

void ToolWindow::refresh()
{
    // The title names the group by its sessions, on whichever computer lists them.
    if (m_app)
        for (MacLink *link : m_links.allLinks())
            if (m_watchedLinks.insert(link).second)
                m_watcher->watch(link, &MacLink::sessionsChanged);
    const bool listed = isListed();
    setWindowTitle(titleText());
    m_back->setVisible(listed);
    if (listed && !m_content && m_app) {
        m_content = new ToolboxView(m_toolbox, m_ref.group, ToolPlace::inWindow(m_ref.id), 0, m_body);
        m_body->layout()->addWidget(m_content);
    }
    const bool wasListed = m_listed.value_or(listed);
    m_listed = listed;
    // Only a change closes it: a window that opens unlisted stays until closed by hand.
    if (wasListed && !listed)
        QTimer::singleShot(0, this, [self = QPointer<ToolWindow>(this)] {
            if (self)
                self->close();
        });
}

void ToolWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_restored)
        return;
    // On the next turn, once the window system has placed the window.
    QTimer::singleShot(0, this, [self = QPointer<ToolWindow>(this)] {
        if (self)
            self->restoreFrame();
    });
}

void ToolWindow::restoreFrame()
{
    if (m_restored || !m_app || !m_toolboxStore)
        return;
    m_restored = true;
    const ToolboxLayout layout = m_toolboxStore->state(m_ref.group).layout();
    for (const ToolWindowState &w : layout.windows)
        if (w.id == m_ref.id && w.frame)
            if (const auto frame = screenFrames::fromStored(*w.frame)) {
                // The stored frame holds the title bar too.
                const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
                setGeometry(frame->marginsRemoved(margins));
            }
    saveFrame();
}

void ToolWindow::saveFrame()
{
    if (!m_restored || !m_app || !m_toolboxStore || !isListed())
        return;
    const std::vector<double> f = screenFrames::toStored(frameGeometry());
    m_toolboxStore->setFrame(QRectF(f[0], f[1], f[2], f[3]), m_ref.id, m_ref.group);
}

void ToolWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_restored)
        m_settle.start();
}

void ToolWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_restored)
        m_settle.start();
}

void ToolWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !m_app || m_closing)
        return;
    if (isActiveWindow())
        m_toolboxController.toolWindowBecameKey(m_ref);
    else
        m_toolboxController.toolWindowResignedKey(m_ref);
}

void ToolWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (m_closing)
        return;
    m_closing = true;
    m_settle.stop();
    if (m_app) {
        // A frame moved just before quitting is kept.
        if (ToolboxController::isTerminating())
            saveFrame();
        m_toolboxController.toolWindowWillClose(m_ref);
    }
}

} // namespace quorvel
