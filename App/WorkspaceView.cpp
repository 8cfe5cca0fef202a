// Of the application it uses: `commandCenter()`, `links()`, `presentation()`, `runtime()`,
// `selection()`, `toolbox()`.

#include "App/WorkspaceView.h"

#include "App/AppComputersContext.h"
#include "App/AppHosts.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/BrowserColumn.h"
#include "App/AppViews.h"
#include "App/Placeholder.h"
#include "App/PresentedSheet.h"
#include "App/SessionPanesArea.h"
#include "App/ShownTab.h"
#include "App/ToolWindow.h"
#include "App/WindowTopRow.h"
#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Pairing/Views/ComputerRail.h"
#include "Features/Sidebar/Model/SessionGroups.h"
#include "App/AppSidebarContext.h"
#include "App/ToolboxController.h"
#include "Features/Sidebar/Views/CustomSidebarSplit.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"
#include "Protocol/Observation.h"
#include "Protocol/SessionTexts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Controls/Sheet.h"
#include "UI/PlainText.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {

namespace {

// A surface that fills itself with the palette's background colour.
class Background : public QWidget {
public:
    explicit Background(const QString &name, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(name);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ui::Palette::background.current());
    }
};

// The sidebar column, on the sidebar's surface; the split's edge draws the line beside it.
class SidebarColumn : public QWidget {
public:
    explicit SidebarColumn(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("SidebarColumn"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ui::Palette::surface.current());
    }
};

// The start screen: the start view of the shown computer, or only the background colour
// before there is a shown computer.
class EmptyWorkspace : public Background {
public:
    EmptyWorkspace(Application *app, LauncherHost *launcher, QWidget *parent)
        : Background(QStringLiteral("EmptyWorkspace"), parent), m_links(app->links())
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_start = makeStartSessionArea(launcher, this);
        layout->addWidget(m_start);
        refresh();
    }
    void refresh() { m_start->setVisible(m_links.shownLink() != nullptr); }

private:
    Links &m_links;
    QWidget *m_start;
};

} // namespace

WorkspaceView::AreaChoice WorkspaceView::chooseArea(const Application &app)
{
    if (app.presentation().showsGallery())
        return {Area::gallery, QStringLiteral("Components"), QStringLiteral("Every conversation and card, on sample data")};
    MacLink *link = app.links().shownLink();
    if (app.presentation().showsCommandCenter() && link) {
        // At rest the page invites a talk; while one runs, or after it failed, its status word.
        const CommandCenterController *center = app.commandCenter();
        const VoicePhase phase = center ? center->phase() : VoicePhase {};
        return {Area::commandCenter, QStringLiteral("Command Center"),
                phase.kind == VoicePhaseKind::ready ? QStringLiteral("Talk it through")
                                                    : CommandCenterTypedWords::status(phase, center->isMuted())};
    }
    if (link && app.selection().previewing() && link->conversations()) {
        for (const Conversation &c : *link->conversations())
            if (c.id == *app.selection().previewing())
                return {Area::conversation, c.title, shortPath(c.cwd, QDir::homePath())};
    }
    if (link) {
        const std::vector<Session> members = app.selection().selectedGroupSessions();
        if (!members.empty()) {
            SessionGroup group;
            group.id = members.front().group.value_or(members.front().id);
            group.members = members;
            // The first listed, as the sidebar's group has it, so that both give one name.
            group.lead = members.front();
            for (const Session &s : link->sessions())
                if (std::any_of(members.begin(), members.end(), [&](const Session &m) { return m.id == s.id; })) {
                    group.lead = s;
                    break;
                }
            const QString subtitle = members.size() == 1 ? QStringLiteral("1 session")
                                                         : QString::number(members.size()) + QStringLiteral(" sessions");
            return {Area::groupPanes, group.name(), subtitle};
        }
    }
    return {Area::empty, QStringLiteral("Quorvel"), std::nullopt};
}

bool WorkspaceView::hidesSidebar(const Application &app)
{
    return app.presentation().isSidebarCollapsed() || (app.links().isShownComputerEmpty() && !app.presentation().showsEmptySidebar());
}

int WorkspaceView::clampSidebarWidth(double stored, int available)
{
    return int(CustomSidebarLayout::clamp(stored, available));
}

WorkspaceView::WorkspaceView(Application *app, const AppHosts &hosts, QWidget *parent)
    : QWidget(parent), m_app(app), m_links(app->links()), m_presentation(app->presentation()), m_toolbox(*app->toolbox()),
      m_hosts(hosts)
{
    setObjectName(QStringLiteral("WorkspaceView"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_sidebarContext = new AppSidebarContext(app, this);

    // Sidebar column: its top row over the computer rail and the sidebar list.
    m_sidebar = new SidebarColumn(nullptr);
    auto *sidebarStack = new QVBoxLayout(m_sidebar);
    sidebarStack->setContentsMargins(0, 0, 0, 0);
    sidebarStack->setSpacing(0);
    m_sidebarTop = new SidebarTopRow(m_sidebarContext, m_sidebar);
    sidebarStack->addWidget(m_sidebarTop);
    auto *sidebarRow = new QHBoxLayout;
    sidebarRow->setContentsMargins(0, 0, 0, 0);
    sidebarRow->setSpacing(0);
    m_rail = new ComputerRail(new AppComputersContext(app, this), m_sidebar);
    m_rail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    sidebarRow->addWidget(m_rail);
    m_sidebarView = new SidebarView(m_sidebarContext, m_sidebar);
    sidebarRow->addWidget(m_sidebarView, 1);
    sidebarStack->addLayout(sidebarRow, 1);
    // Each goes on top of the foot: the card first, so that it stands under the recent list.
    m_sidebarView->setFootTop(makeGalleryGetStartedCard(app, m_sidebarView));
    m_sidebarView->setFootTop(makeRecentConversations(hosts.launcher, m_sidebarView));
    m_sidebarView->setFootBar(makeLastRunBar(app, m_sidebarView));
    m_sidebarView->setFootBar(makeUpdateBar(app, m_sidebarView));
    m_sidebarView->setFootBar(makeCommandCenterDock(app, m_sidebarView));

    // Sessions column: the top row over what the sessions area shows; the browser column
    // lays the selected group's toolbox beside it.
    m_sessionsColumn = new Background(QStringLiteral("SessionsColumn"));
    auto *sessionsStack = new QVBoxLayout(m_sessionsColumn);
    sessionsStack->setContentsMargins(0, 0, 0, 0);
    sessionsStack->setSpacing(0);
    m_sessionsTop = new SessionsTopRow(app, m_sessionsColumn);
    sessionsStack->addWidget(m_sessionsTop);
    m_area = new QWidget(m_sessionsColumn);
    m_area->setObjectName(QStringLiteral("SessionsArea"));
    m_areas = new QStackedLayout(m_area);
    m_areas->addWidget(makeComponentGallery(app, m_area));
    m_areas->addWidget(makeCommandCenterPage(app, m_area));
    m_areas->addWidget(makeConversationDetail(hosts.launcher, m_area));
    m_areas->addWidget(new SessionPanesArea(app, hosts.composer, m_area));
    m_areas->addWidget(new EmptyWorkspace(app, hosts.launcher, m_area));
    sessionsStack->addWidget(m_area, 1);

    // The split takes both columns; it keeps the sidebar's width as a setting, written when a
    // drag of its edge ends.
    m_browserColumn = new BrowserColumn(app, hosts.toolbox, hosts.composer, m_sidebarContext, m_sessionsColumn);
    // The sessions of the front tool tabs count as shown on their links.
    new ShownTab(app, this);
    m_split = new CustomSidebarSplit(m_sidebar, m_browserColumn, this);
    // An open toolbox takes its room from the sidebar before it takes it from the panes.
    m_split->setDetailReserve(m_browserColumn->reservedWidth());
    connect(m_browserColumn, &BrowserColumn::reservedWidthChanged, m_split,
            [this] { m_split->setDetailReserve(m_browserColumn->reservedWidth()); });
    outer->addWidget(m_split);

    m_watcher = new Watcher([this] { refresh(); }, this);
    for (auto signal : {&Presentation::isSidebarCollapsedChanged, &Presentation::showsEmptySidebarChanged, &Presentation::showsGalleryChanged, &Presentation::showsCommandCenterChanged, &Presentation::isCreatingSessionChanged, &Presentation::isCreatingGroupChanged, &Presentation::isShowingPublishedLinksChanged, &Presentation::toolProblemChanged, &Presentation::isPairingPhoneChanged, &Presentation::isCommandCenterSettingsOpenChanged, &Presentation::isShowingKeyboardDemoChanged, &Presentation::isAddingComputerChanged, &Presentation::restylingComputerChanged})
        m_watcher->watch(&m_presentation, signal);
    for (auto signal : {&Selection::previewingChanged, &Selection::selectionChanged})
        m_watcher->watch(&app->selection(), signal);
    m_watcher->watch(&app->runtime(), &Runtime::phaseChanged);
    for (auto signal : {&Links::remoteComputersChanged, &Links::localLinkChanged, &Links::remoteLinksChanged,
                        &Links::shownComputerChanged})
        m_watcher->watch(&m_links, signal);
    m_watcher->watch(&m_toolbox, &ToolboxController::toolMoveProblemChanged);
    // The command center's subtitle is the talk's status word.
    for (auto signal : {&CommandCenterController::phaseChanged, &CommandCenterController::mutedChanged})
        m_watcher->watch(app->commandCenter(), signal);
    // Every computer's link: the one shown may be a paired computer's, and which one is shown
    // changes while the links stay.
    m_linkWatcher = new Watcher([this] { refresh(); }, this);
    auto watchLinks = [this] {
        m_linkWatcher->stop();
        for (MacLink *link : m_links.allLinks()) {
            m_linkWatcher->watch(link, &MacLink::sessionsChanged);
            // An empty first list changes no sessions, only whether the computer is empty.
            m_linkWatcher->watch(link, &MacLink::hasListedChanged);
            m_linkWatcher->watch(link, &MacLink::connectionStateChanged);
            m_linkWatcher->watch(link, &MacLink::conversationsChanged);
        }
    };
    connect(&m_links, &Links::localLinkChanged, this, watchLinks);
    connect(&m_links, &Links::remoteLinksChanged, this, watchLinks);
    watchLinks();
    connect(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged, this,
            [this] { update(); });
    refresh();
}

WorkspaceView::~WorkspaceView()
{
    for (QPointer<QDialog> *d : {&m_newSession, &m_publishedLinks, &m_pairPhone, &m_commandCenterSettings,
                                 &m_addComputer, &m_restyle, &m_moveProblem, &m_toolProblem, &m_keyboardDemo})
        delete d->data();
}

void WorkspaceView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
}

void WorkspaceView::refresh()
{
    // The first layout places the sidebar at once; later changes slide it.
    m_split->setSidebarHidden(hidesSidebar(*m_app), m_laidOut && isVisible());
    m_laidOut = true;
    m_rail->setVisible(!m_links.remoteComputers().empty());
    const AreaChoice choice = chooseArea(*m_app);
    m_shown = choice.area;
    m_areas->setCurrentIndex(int(choice.area));
    if (auto *empty = dynamic_cast<EmptyWorkspace *>(m_areas->widget(int(Area::empty))))
        empty->refresh();
    m_sessionsTop->setTitle(choice.title, choice.subtitle);
    m_sessionsTop->refresh();
    // The window's title carries the subtitle after a dash, as the desktops show one line.
    if (QWidget *w = window(); w && w != this)
        w->setWindowTitle(choice.subtitle && !choice.subtitle->isEmpty() ? choice.title + QStringLiteral(" \u2014 ") + *choice.subtitle
                                                                      : choice.title);
    refreshSheets();
}

QDialog *WorkspaceView::sheet(const QString &viewName, const MakeView &make, bool shown,
                              std::function<void()> dismiss, QPointer<QDialog> &slot)
{
    return presentSheet(this, m_app, slot, shown, make, {viewName + QStringLiteral("Sheet"), viewName, QSize(520, 360)}, std::move(dismiss));
}

void WorkspaceView::refreshSheets()
{
    if (!isVisible())
        return;
    Presentation *presentation = &m_presentation;
    ToolboxController *toolbox = &m_toolbox;
    LauncherHost *launcher = m_hosts.launcher;
    ComputersContext *computers = m_hosts.computerSheets;
    const MakeView makeNewSessionSheet = [launcher](Application *, QWidget *parent) { return quorvel::makeNewSessionSheet(launcher, parent); };
    const MakeView makeAddComputerSheet = [computers](Application *, QWidget *parent) { return quorvel::makeAddComputerSheet(computers, parent); };
    const MakeView makeComputerRestyleSheet = [computers](Application *app, QWidget *parent) {
        return quorvel::makeComputerRestyleSheet(app, computers, parent);
    };
    sheet(QStringLiteral("NewSessionSheet"), makeNewSessionSheet, presentation->isCreatingSession(), [presentation] {
        presentation->setCreatingSession(false);
        presentation->setCreatingGroup(false);
    }, m_newSession);
    sheet(QStringLiteral("PublishedLinksSheet"), makePublishedLinksSheet, presentation->isShowingPublishedLinks(),
          [presentation] { presentation->setShowingPublishedLinks(false); }, m_publishedLinks);
    sheet(QStringLiteral("PairPhoneSheet"), makePairPhoneSheet, presentation->isPairingPhone(), [presentation] { presentation->setPairingPhone(false); }, m_pairPhone);
    sheet(QStringLiteral("CommandCenterSettingsSheet"), makeCommandCenterSettingsSheet, presentation->isCommandCenterSettingsOpen(),
          [presentation] { presentation->setCommandCenterSettingsOpen(false); }, m_commandCenterSettings);
    sheet(QStringLiteral("AddComputerSheet"), makeAddComputerSheet, presentation->isAddingComputer(), [presentation] { presentation->setAddingComputer(false); },
          m_addComputer);
    sheet(QStringLiteral("RestyleComputerSheet"), makeComputerRestyleSheet, presentation->restylingComputer().has_value(),
          [presentation] { presentation->setRestylingComputer(std::nullopt); }, m_restyle);
    // The keyboard settings page over the main window, on the same keymap as the settings window.
    const bool demoOpening = !m_keyboardDemo;
    if (QDialog *demo = sheet(QStringLiteral("KeyboardDemoSheet"), makeKeyboardSettings, presentation->isShowingKeyboardDemo(),
                              [presentation] { presentation->setShowingKeyboardDemo(false); }, m_keyboardDemo);
        demo && demoOpening) {
        demo->resize(720, 560);
        // Its shortcut fields record Ctrl+W like any other key.
        demo->setProperty(kSheetClosesOnCloseKey, false);
    }

    if (toolbox->toolMoveProblem() && !m_moveProblem) {
        QMessageBox *box = ui::plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Couldn\u2019t move it"), *toolbox->toolMoveProblem(),
                                               QMessageBox::NoButton, window());
        box->setObjectName(QStringLiteral("ToolMoveProblemAlert"));
        box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        box->setWindowModality(Qt::WindowModal);
        connect(box, &QDialog::finished, this, [toolbox] { toolbox->setToolMoveProblem(std::nullopt); });
        m_moveProblem = box;
        box->open();
    } else if (!toolbox->toolMoveProblem() && m_moveProblem) {
        m_moveProblem->hide();
        m_moveProblem->deleteLater();
    }

    if (presentation->toolProblem() && !m_toolProblem) {
        // Over the window the person is in: one of the tool windows, else this one.
        QWidget *over = window();
        if (auto *tools = qobject_cast<ToolWindow *>(QApplication::activeWindow()))
            over = tools;
        const Presentation::ToolProblem shown = *presentation->toolProblem();
        // The text may be a service's error message: plain, and no link in it opens.
        QMessageBox *box = ui::plainMessageBox(QMessageBox::NoIcon, shown.title, shown.text, QMessageBox::NoButton, over);
        box->setObjectName(QStringLiteral("ToolProblemAlert"));
        box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        box->setWindowModality(Qt::WindowModal);
        // A later problem that came while this one showed is shown next.
        connect(box, &QDialog::finished, this, [presentation, shown] {
            if (presentation->toolProblem() == shown)
                presentation->setToolProblem(std::nullopt);
        });
        connect(box, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] { refreshSheets(); }, Qt::QueuedConnection); });
        m_toolProblem = box;
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    } else if (!presentation->toolProblem() && m_toolProblem) {
        m_toolProblem->hide();
        m_toolProblem->deleteLater();
    }
}

} // namespace quorvel
