// Of the application it uses: `folders()`, `links()`, `presentation()`, `runtime()`, `selection()`.

#include "App/LauncherViews.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/AppViews.h"
#include "App/Links.h"
#include "Features/Conversations/Views/ConversationDetail.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Launcher/Views/NewSessionSheet.h"
#include "Features/Launcher/Views/StartSessionView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

namespace quorvel {

namespace {

// Answers the launcher views from the application's parts at the moment of each call, so a view
// that re-reads after `changed` gets current values. Only the folder store's pointer is fetched
// once, at construction. The parts are held by reference and must outlive the host.
class AppLauncherHost final : public LauncherHost {
public:
    explicit AppLauncherHost(Application *app)
        : LauncherHost(app), m_links(app->links()), m_selection(app->selection()),
          m_presentation(app->presentation()), m_runtime(app->runtime()), m_folders(app->folders())
    {
        // Signals of one class share a member pointer type, so each sender gets its own loop; all
        // of them end in the one `changed`.
        for (auto signal : {&Selection::selectionChanged, &Selection::previewingChanged})
            connect(&m_selection, signal, this, &LauncherHost::changed);
        // All three can alter what shownLink answers: the chosen id, the remote links searched for
        // it, and the local link it falls back on.
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged})
            connect(&m_links, signal, this, &LauncherHost::changed);
    }

    MacLink *shownLink() const override { return m_links.shownLink(); }
    MacLink *localLink() const override { return m_links.localLink(); }
    RecentFolderStore *folders() const override { return m_folders; }
    SettingsStore *settings() const override { return SettingsStore::standard(); }
    // The service the application started against, on whatever ports its environment gives.
    LocalDaemon localDaemon() const override { return m_runtime.daemon(); }
    std::optional<QString> selection() const override { return m_selection.selection(); }
    void select(const QString &sessionId) override { m_selection.setSelection(sessionId); }
    std::optional<QString> previewing() const override { return m_selection.previewing(); }
    void setPreviewing(const std::optional<QString> &id) override { m_selection.setPreviewing(id); }
    // Hands on the selection's own task without awaiting it here, so the result and the waiting
    // are the caller's.
    QCoro::Task<std::optional<QString>> resumeConversation(Conversation conversation) override
    {
        return m_selection.resumeConversation(std::move(conversation));
    }
    // Picks the first session of the selected group that is not gone: with one gone, then two
    // live, the second is answered. No value means there is nothing to join.
    std::optional<Session> joiningSession() const override
    {
        // Starting a group wins over the selection, or the new session would join the group that
        // happens to be selected.
        if (m_presentation.isCreatingGroup())
            return std::nullopt;
        for (const Session &s : m_selection.selectedGroupSessions())
            if (s.status != SessionStatus::gone)
                return s;
        return std::nullopt;
    }
    bool startsGroup() const override { return m_presentation.isCreatingGroup(); }
    // Clears both flags, whichever of them was set. A group flag left on would keep startsGroup
    // true and joiningSession empty the next time they are asked.
    void closeNewSession() override
    {
        m_presentation.setCreatingSession(false);
        m_presentation.setCreatingGroup(false);
    }

private:
    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    Runtime &m_runtime;
    RecentFolderStore *m_folders;
};

} // namespace

// Each call makes another host, so the caller keeps the one it gets and shares it among the views.
LauncherHost *makeLauncherHost(Application *app)
{
    return new AppLauncherHost(app);
}

QWidget *makeNewSessionSheet(LauncherHost *launcher, QWidget *parent)
{
    return new NewSessionSheet(launcher, parent);
}

QWidget *makeStartSessionArea(LauncherHost *launcher, QWidget *parent)
{
    return new StartSessionArea(launcher, parent);
}

QWidget *makeConversationDetail(LauncherHost *launcher, QWidget *parent)
{
    return new ConversationDetailArea(launcher, parent);
}

QWidget *makeRecentConversations(LauncherHost *launcher, QWidget *parent)
{
    return new RecentConversations(launcher, parent, parent);
}

} // namespace quorvel
