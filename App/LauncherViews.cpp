#include "App/LauncherViews.h"

#include "App/Application.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/AppViews.h"
#include "Features/Conversations/Views/ConversationDetail.h"
#include "Features/Conversations/Views/RecentConversations.h"
#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/Launcher/Views/NewSessionSheet.h"
#include "Features/Launcher/Views/StartSessionView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

namespace quorvel {

namespace {

class AppLauncherHost final : public LauncherHost {
public:
    explicit AppLauncherHost(Application *app) : LauncherHost(app), m_app(app)
    {
        for (auto signal : {&Selection::selectionChanged, &Selection::previewingChanged})
            connect(&app->selection(), signal, this, &LauncherHost::changed);
        for (auto signal : {&Links::localLinkChanged, &Links::remoteLinksChanged, &Links::shownComputerChanged})
            connect(&app->links(), signal, this, &LauncherHost::changed);
    }

    MacLink *shownLink() const override { return m_app->links().shownLink(); }
    MacLink *localLink() const override { return m_app->links().localLink(); }
    RecentFolderStore *folders() const override { return m_app->folders(); }
    SettingsStore *settings() const override { return SettingsStore::standard(); }
    // The service the application started against, on whatever ports its environment gives.
    LocalDaemon localDaemon() const override { return m_app->runtime().daemon(); }
    std::optional<QString> selection() const override { return m_app->selection().selection(); }
    void select(const QString &sessionId) override { m_app->selection().setSelection(sessionId); }
    std::optional<QString> previewing() const override { return m_app->selection().previewing(); }
    void setPreviewing(const std::optional<QString> &id) override { m_app->selection().setPreviewing(id); }
    QCoro::Task<std::optional<QString>> resumeConversation(Conversation conversation) override
    {
        return m_app->selection().resumeConversation(std::move(conversation));
    }
    std::optional<Session> joiningSession() const override
    {
        if (m_app->presentation().isCreatingGroup())
            return std::nullopt;
        for (const Session &s : m_app->selection().selectedGroupSessions())
            if (s.status != SessionStatus::gone)
                return s;
        return std::nullopt;
    }
    bool startsGroup() const override { return m_app->presentation().isCreatingGroup(); }
    void closeNewSession() override
    {
        m_app->presentation().setCreatingSession(false);
        m_app->presentation().setCreatingGroup(false);
    }

private:
    Application *m_app;
};

} // namespace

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
