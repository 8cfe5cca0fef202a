// Of the application it uses: `canvases()`, `folders()`, `keymap()`, `links()`, `presentation()`,
// `runtime()`, `selection()`, `toolbox()`.

#include "App/SearchViews.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/CanvasController.h"
#include "App/TakenSessionNames.h"
#include "App/ToolboxController.h"
#include "App/AppViews.h"
#include "App/OnboardingViews.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Launcher/Model/FolderChoices.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Link/SessionNames.h"
#include "Features/Onboarding/Model/AppUpdater.h"
#include "Features/Search/Views/SearchHost.h"
#include "Features/Search/Views/SearchPalette.h"
#include "Features/Session/Model/SessionViewMode.h"
#include "Link/MacLink.h"
#include "UI/Icons.h"

#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace quorvel {

namespace {

using SearchResults::Command;

// The palette has closed by now: a resume that fails says so over the window.
QCoro::Task<> resumeSayingWhyNot(QPointer<Application> app, Conversation conversation)
{
    // No temporaries inside a co_await expression: GCC 12 destroys them twice.
    QCoro::Task<std::optional<QString>> resuming = app->selection().resumeConversation(std::move(conversation));
    const std::optional<QString> failure = co_await std::move(resuming);
    // The application may have gone during the wait, so the QPointer is tested before it is used.
    // An empty failure means the resume worked and nothing is shown.
    if (failure && app)
        app->presentation().setToolProblem(Presentation::ToolProblem {QStringLiteral("Couldn\u2019t resume the conversation"), *failure});
}

QString icon(ui::Iconoir which) { return ui::icons::rawValue(which); }

// Answers the search palette from the application's controllers. It keeps no copy of their state:
// each answer is read when asked for, and the signals joined in the constructor tell the palette,
// through `changed`, that an answer may now differ. actions() and run() are tied together only by
// the command ids, so an id added or renamed in one has to follow in the other.
class AppSearchHost final : public SearchHost {
public:
    // canvases() and toolbox() are dereferenced here, so both have to exist before a palette is
    // made. The keymap stays a pointer because it may be null.
    AppSearchHost(Application *app, QObject *parent)
        : SearchHost(parent), m_app(app), m_links(app->links()), m_selection(app->selection()), m_presentation(app->presentation()),
          m_runtime(app->runtime()), m_keymap(app->keymap()), m_canvases(*app->canvases()), m_toolbox(*app->toolbox())
    {
        // The selection decides whether the toolbox and view mode commands are listed.
        connect(&m_selection, &Selection::selectionChanged, this, &SearchHost::changed);
        // The sidebar command's title depends on how the sidebar looks. One loop can join these
        // signals because they share a member pointer type.
        for (auto signal : {&Presentation::isSidebarCollapsedChanged, &Presentation::showsEmptySidebarChanged})
            connect(&m_presentation, signal, this, &SearchHost::changed);
        // A different shown computer changes what shownLink() answers, and so where sessions and
        // conversations are looked up.
        for (auto signal : {&Links::shownComputerChanged, &Links::localLinkChanged, &Links::remoteLinksChanged})
            connect(&m_links, signal, this, &SearchHost::changed);
        // A key tool window is enough to list the toolbox commands, even with no group selected.
        connect(&m_toolbox, &ToolboxController::keyToolWindowChanged, this, &SearchHost::changed);
    }

    MacLink *shownLink() const override { return m_links.shownLink(); }
    std::vector<Session> listedSessions(const std::vector<Session> &sessions) const override
    {
        return m_links.withoutTerminalSessions(sessions);
    }
    bool isOpen() const override { return m_presentation.isSearching(); }
    std::optional<QString> designWord(const Session &session) const override { return m_canvases.designWord(session); }
    void close() override { m_presentation.setSearching(false); }

    std::vector<Command> actions() const override
    {
        // Gives the key text to show beside a command, or none when there is no keymap or the id
        // has no combo. The command is listed either way.
        auto keys = [this](const char *id) -> std::optional<QString> {
            const std::optional<KeyCombo> combo = m_keymap ? m_keymap->combo(QString::fromLatin1(id)) : std::nullopt;
            if (!combo)
                return std::nullopt;
            return combo->displayText();
        };
        std::vector<Command> out;
        out.push_back({u"newSession"_s, u"New Session\u2026"_s, keys("session.new"), icon(ui::Iconoir::plus)});
        out.push_back({u"newTab"_s, u"New Session Here"_s, keys("session.newHere"), icon(ui::Iconoir::multiplePagesPlus)});
        out.push_back({u"newGroup"_s, u"New Group\u2026"_s, keys("group.new"), icon(ui::Iconoir::plusSquare)});
        // These three act on the toolbox, so they need a key tool window or a selected group to
        // apply to.
        if (m_toolbox.keyToolWindow() || m_selection.selectedGroup()) {
            const bool shown = m_toolbox.isToolboxShown();
            const std::optional<Tool> front = m_toolbox.frontTool();
            out.push_back({u"toolbox"_s, shown ? u"Hide Toolbox"_s : u"Show Toolbox"_s, keys("toolbox.toggle"),
                shown ? icon(ui::Iconoir::sidebarExpand) : icon(ui::Iconoir::tools)});
            // An empty frontTool() equals neither tool, so both titles then say Open. With the
            // browser in front they read Close Browser and Open Canvas.
            out.push_back({u"browser"_s, front == Tool::browser ? u"Close Browser"_s : u"Open Browser"_s, keys("tool.browser"), icon(ui::Iconoir::globe)});
            out.push_back({u"canvas"_s, front == Tool::canvas ? u"Close Canvas"_s : u"Open Canvas"_s, keys("tool.canvas"), icon(ui::Iconoir::viewGrid)});
        }
        // selectedGroupOffersActivity() is also true when nothing is selected, so this command is
        // listed then too. Its title names the mode it would switch to, not the present one.
        if (m_selection.selectedGroupOffersActivity()) {
            const bool activity = sessionViewMode::read() == SessionViewMode::activity;
            out.push_back({u"viewMode"_s, activity ? u"Show Terminal"_s : u"Show Activity"_s, std::nullopt, icon(ui::Iconoir::terminal)});
        }
        out.push_back({u"sidebar"_s, m_presentation.looksSidebarCollapsed() ? u"Show Sidebar"_s : u"Hide Sidebar"_s, keys("sidebar.toggle"),
            icon(ui::Iconoir::sidebarCollapse)});
        out.push_back({u"pairPhone"_s, u"Pair a Phone or Computer\u2026"_s, keys("phone.pair"), icon(ui::Iconoir::smartphone)});
        // Only a build with an update feed checks for updates, as with the menu item.
        if (updateController())
            out.push_back({u"updates"_s, u"Check for Updates\u2026"_s, std::nullopt, icon(ui::Iconoir::refresh)});
        return out;
    }

    // The toggles read the state again instead of trusting the title that was shown, so a list
    // built earlier still switches from the present state. An id that matches no branch does
    // nothing.
    void run(const Command &command) override
    {
        const QString &id = command.id;
        if (id == u"newSession")
            m_presentation.setCreatingSession(true);
        else if (id == u"newTab")
            m_selection.newSessionHere();
        else if (id == u"newGroup")
            m_presentation.startNewGroup();
        else if (id == u"toolbox")
            m_toolbox.toggleToolbox();
        else if (id == u"browser")
            m_toolbox.toggleTool(Tool::browser);
        else if (id == u"canvas")
            m_toolbox.toggleTool(Tool::canvas);
        else if (id == u"viewMode")
            sessionViewMode::write(sessionViewMode::read() == SessionViewMode::activity ? SessionViewMode::terminal : SessionViewMode::activity);
        else if (id == u"sidebar")
            m_presentation.setSidebarCollapsedByPerson(!m_presentation.looksSidebarCollapsed());
        else if (id == u"pairPhone")
            m_presentation.setPairingPhone(true);
        else if (id == u"updates" && updateController())
            runUpdateCheck(m_runtime.appUpdater(), Application::mainWindow());
    }

    // `resume` matters only for a conversation that has no live session: true starts it again,
    // false just previews it. Without a shown computer nothing is opened.
    void openItem(const SearchResults::Item &item, bool resume) override
    {
        MacLink *link = m_links.shownLink();
        if (!link)
            return;
        // The selection is stored directly: no request for the composer's focus.
        if (const auto *s = item.session()) {
            m_selection.setSelection(s->session->id);
        } else if (const Conversation *c = item.conversation()) {
            // Tested before `resume`, so a conversation that already runs in a session is shown
            // there and not started a second time.
            if (const std::optional<QString> live = c->liveSessionId(link->sessions()))
                m_selection.setSelection(*live);
            else if (resume)
                resumeSayingWhyNot(m_app, *c);
            else
                m_selection.setPreviewing(c->id);
        } else if (const auto *f = item.folder()) {
            startSessionInFolder(m_app, f->path);
        }
    }

private:
    // Null when either the updater or its controller is missing. run() asks again before it uses
    // appUpdater(), so the updater passed on there is not null.
    AppUpdater::Controller *updateController() const { return m_runtime.appUpdater() ? m_runtime.appUpdater()->controller() : nullptr; }

    // Handed on to what starts or resumes a session.
    Application *m_app;
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    Runtime &m_runtime;
    KeymapSettings *m_keymap;
    CanvasController &m_canvases;
    ToolboxController &m_toolbox;
};

} // namespace

// Returns before the session exists: the name and agent are worked out now, and the rest happens
// in a coroutine once the computer has answered. Does nothing without a shown computer.
void startSessionInFolder(Application *app, const QString &path)
{
    MacLink *link = app->links().shownLink();
    if (!link)
        return;
    const QString name = uniqueSessionName(path, takenBy(link));
    const AgentKind agent = lastAgent(path, link->sessions());
    // The lambda captures nothing because a coroutine reaches captures through the closure, which
    // is gone when this function returns. Parameters are copied into the coroutine's frame and
    // last through the wait; the QPointers become null if their objects go.
    auto task = [](QPointer<Application> app, QPointer<MacLink> link, QString name, QString path, AgentKind agent) -> QCoro::Task<> {
        const MacLink::CreateResult result = co_await link->createSession(name, path, agent);
        if (!app)
            co_return;
        if (result.kind == MacLink::CreateResult::Kind::created) {
            // The folder is recorded under its computer's id, so a link lost during the wait skips
            // the record. The new session is selected all the same.
            if (link)
                app->folders()->record(path, link->id());
            app->selection().setSelection(result.text);
        } else {
            // The group mode is set first, so the sheet is already in it when it is asked to open.
            app->presentation().setCreatingGroup(true);
            app->presentation().setCreatingSession(true);
        }
    };
    // The returned Task is dropped on purpose: a QCoro task starts at once and runs on without it.
    task(QPointer<Application>(app), QPointer<MacLink>(link), name, path, agent);
}

QWidget *makeSearchPalette(Application *app, QWidget *parent)
{
    // The palette owns its host: both go when the palette closes.
    auto *host = new AppSearchHost(app, nullptr);
    // The palette's constructor needs the host, so the host is made first without a parent and
    // handed to the palette afterwards.
    auto *palette = new SearchPalette(host, parent);
    host->setParent(palette);
    return palette;
}

} // namespace quorvel
