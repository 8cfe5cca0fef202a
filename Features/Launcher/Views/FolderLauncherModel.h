#pragma once

// The state behind the folder launcher: the query (a search word or a typed path), the folder
// listings asked of the computer's service, the highlighted row, the agent that will run and
// its set-up on this computer, the checks, and the create request. Derived values are
// computed from the stored state whenever they are read. It holds the computer's link, so it
// lives in the features layer beside the views.

#include "Connection/LocalDaemon.h"
#include "Features/Launcher/Model/FolderChoices.h"
#include "Protocol/SetupRecords.h"
#include "Link/MacLink.h"

#include <QObject>
#include <QPointer>

#include <qcorotask.h>

#include <map>
#include <optional>

namespace quorvel {

class RecentFolderStore;

class FolderLauncherModel : public QObject {
    Q_OBJECT

public:
    static constexpr int kPlaceLimit = 8;

    // `daemon` is this computer's control interface, given only for its own link outside demo mode.
    FolderLauncherModel(MacLink *link, RecentFolderStore *store, std::optional<Session> joining, std::optional<LocalDaemon> daemon,
                        QObject *parent = nullptr);

    MacLink *link() const { return m_link; }
    RecentFolderStore *store() const { return m_store; }
    const std::optional<Session> &joining() const { return m_joining; }

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const std::optional<FolderListing> &listing() const { return m_listing; }
    const std::map<QString, FolderListing> &nearby() const { return m_nearby; }
    const std::optional<QString> &highlightedId() const { return m_highlightedId; }
    void setHighlightedId(const std::optional<QString> &id);
    const std::optional<AgentKind> &pickedAgent() const { return m_pickedAgent; }
    void setPickedAgent(const std::optional<AgentKind> &agent);
    bool isCreating() const { return m_isCreating; }
    const std::optional<QString> &failure() const { return m_failure; }
    void clearFailure() { setFailure(std::nullopt); }
    const std::map<QString, AgentSetup> &setup() const { return m_setup; }
    const std::optional<QString> &closedSetup() const { return m_closedSetup; }
    void setClosedSetup(const std::optional<QString> &kind);

    KnownFolders places() const;
    std::vector<FolderSection> sections() const;
    std::vector<FolderChoice> choices() const;
    std::optional<FolderChoice> highlighted() const;
    void moveHighlight(int step);

    AgentKind agent() const;
    std::optional<AgentSetup> pendingSetup() const;
    std::optional<AgentKind> fallbackAgent() const;
    static QString setupMessage(const AgentSetup &setup);
    void runSetup(const AgentSetup &setup) const;
    QCoro::Task<> loadSetup();

    QSet<QString> liveSessionIds() const;
    // The name the highlighted folder's session gets, empty with nothing highlighted.
    QString sessionName() const;
    std::optional<QString> problem() const;
    bool canCreate() const;
    // The new session's id, or none (the reason, if any, is in problem()).
    QCoro::Task<std::optional<QString>> create();

signals:
    // Any stored value changed; also when the link's or the store's data it reads changed.
    void changed();

private:
    void queryChanged();
    void loadNearby();
    void setListing(std::optional<FolderListing> listing);
    void setFailure(std::optional<QString> failure);
    void setCreating(bool creating);

    QPointer<MacLink> m_link;
    RecentFolderStore *m_store;
    std::optional<Session> m_joining;
    std::optional<LocalDaemon> m_daemon;

    QString m_query;
    std::optional<FolderListing> m_listing;
    std::map<QString, FolderListing> m_nearby;
    std::optional<QString> m_highlightedId;
    std::optional<AgentKind> m_pickedAgent;
    bool m_isCreating = false;
    std::optional<QString> m_failure;
    std::map<QString, AgentSetup> m_setup;
    std::optional<QString> m_closedSetup;
    // The latest path query's listing task; a newer query makes an older task's answer stale.
    quint64 m_browsing = 0;
};

} // namespace quorvel
