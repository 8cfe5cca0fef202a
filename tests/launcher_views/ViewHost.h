/*
 * Answers what launcher views ask of their host from plain members, so a test can steer them
 * without the application. Selection and preview changes are stored first and then announced
 * through changed(), so a listener that reads back sees the new state. Resuming creates a session
 * over the link and ends in the same select() that a view would call. The link is only observed
 * and may disappear before the host does.
 */
#pragma once

// The views' host for tests: one link to the stand-in, a folder store and settings of the
// test's own, the selection and the previewed conversation, and resuming through the link as
// the application does. Intervals are short so that polling is seen within a test.

#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Link/SessionNames.h"
#include "Features/Launcher/Views/LauncherHost.h"
#include "Features/System/Model/SettingsStore.h"
#include "Link/MacLink.h"

#include <QNetworkAccessManager>
#include <QPointer>

namespace quorvel::test {

class ViewHost final : public LauncherHost {
public:
    ViewHost(MacLink *link, const QString &settingsPath, quint16 controlPort)
        : m_link(link), m_settings(settingsPath), m_store(&m_settings), m_controlPort(controlPort)
    {
        setupPollInterval = std::chrono::milliseconds(200);
        conversationsReloadInterval = std::chrono::milliseconds(400);
    }

    MacLink *shownLink() const override { return m_link; }
    MacLink *localLink() const override { return m_isLocal ? m_link.data() : nullptr; }
    // The getter is const but hands out a mutable store; the cast is valid as long as the host
    // itself isn't declared const.
    RecentFolderStore *folders() const override { return const_cast<RecentFolderStore *>(&m_store); }
    SettingsStore *settings() const override { return const_cast<SettingsStore *>(&m_settings); }
    LocalDaemon localDaemon() const override
    {
        return LocalDaemon(const_cast<QNetworkAccessManager *>(&m_network), LocalDaemon::kPort, m_controlPort);
    }
    std::optional<QString> selection() const override { return m_selection; }
    void select(const QString &id) override
    {
        m_selection = id;
        // Selecting ends the preview before the signal, so listeners never see the new selection
        // beside the old preview. setPreviewing, in contrast, leaves the selection alone.
        m_previewing.reset();
        emit changed();
    }
    std::optional<QString> previewing() const override { return m_previewing; }
    void setPreviewing(const std::optional<QString> &id) override
    {
        m_previewing = id;
        emit changed();
    }
    // The result is an error text, or nullopt on success. The conversation is taken by value
    // because the coroutine still needs it after its caller's copy may be gone.
    QCoro::Task<std::optional<QString>> resumeConversation(Conversation c) override
    {
        QPointer<MacLink> link = m_link;
        if (!link)
            co_return QStringLiteral("Not connected.");
        QSet<QString> taken;
        for (const Session &s : link->sessions())
            if (s.status != SessionStatus::gone)
                taken.insert(s.id);
        const MacLink::CreateResult r = co_await link->createSession(resumedSessionName(c, taken), c.cwd,
                                                                     c.agent.value_or(AgentKind::claude()), std::nullopt, c.id);
        // The text holds the error on failure and otherwise the id to select, so this check must
        // come before select().
        if (r.kind == MacLink::CreateResult::Kind::failed)
            co_return r.text;
        select(r.text);
        co_return std::nullopt;
    }
    std::optional<Session> joiningSession() const override { return std::nullopt; }
    bool startsGroup() const override { return false; }
    void closeNewSession() override { ++closed; }

    // Emits nothing, so a view notices the change only when it next asks for localLink().
    void setLocal(bool local) { m_isLocal = local; }
    int closed = 0;

private:
    QPointer<MacLink> m_link;
    SettingsStore m_settings;
    // Declared after m_settings because it's constructed with that member's address.
    RecentFolderStore m_store;
    QNetworkAccessManager m_network;
    quint16 m_controlPort;
    bool m_isLocal = true;
    std::optional<QString> m_selection;
    std::optional<QString> m_previewing;
};

} // namespace quorvel::test
