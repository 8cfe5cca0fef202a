/*
 * Turns the query into folder rows, works out the row and agent a new session would use, and asks
 * the link to create it. A setter that changes its value emits changed(); a new query can also
 * start folder requests, whose answers arrive later in coroutines and emit changed() again. Rows
 * flow from places() through sections() and choices() to highlighted(), and the session's name,
 * its checks and the default agent are built on that row. The link or the model may go away while
 * an answer is pending, so the coroutines hold both by QPointer.
 */
#include "Features/Launcher/Views/FolderLauncherModel.h"

#include "Features/Launcher/Model/OpenInTerminal.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Link/SessionNames.h"
#include "Link/MacLink.h"

using namespace Qt::StringLiterals;

namespace quorvel {

FolderLauncherModel::FolderLauncherModel(MacLink *link, RecentFolderStore *store, std::optional<Session> joining,
                                         std::optional<LocalDaemon> daemon, QObject *parent)
    : QObject(parent), m_link(link), m_store(store), m_joining(std::move(joining)), m_daemon(std::move(daemon))
{
    // The sections read the store and the link as they stand.
    connect(store, &RecentFolderStore::foldersChanged, this, &FolderLauncherModel::changed);
    // These signals are only passed on as changed(). None of them asks for folder listings again;
    // that happens when the query changes.
    for (auto signal : {&MacLink::sessionsChanged, &MacLink::conversationsChanged, &MacLink::agentsChanged,
                        &MacLink::browsesFoldersChanged, &MacLink::connectionStateChanged})
        connect(link, signal, this, &FolderLauncherModel::changed);
}

void FolderLauncherModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Runs before the signal, so listeners find the old query's failure and highlight already
    // cleared. The untrimmed text is compared above, so an added trailing space still counts as a
    // new query.
    queryChanged();
    emit changed();
}

// None hands the choice back to highlighted(), which then works out a default row.
void FolderLauncherModel::setHighlightedId(const std::optional<QString> &id)
{
    if (id == m_highlightedId)
        return;
    m_highlightedId = id;
    emit changed();
}

// None makes agent() derive the kind from the highlighted folder again.
void FolderLauncherModel::setPickedAgent(const std::optional<AgentKind> &agent)
{
    if (agent == m_pickedAgent)
        return;
    m_pickedAgent = agent;
    emit changed();
}

void FolderLauncherModel::setClosedSetup(const std::optional<QString> &kind)
{
    if (kind == m_closedSetup)
        return;
    m_closedSetup = kind;
    emit changed();
}

void FolderLauncherModel::setListing(std::optional<FolderListing> listing)
{
    if (listing == m_listing)
        return;
    m_listing = std::move(listing);
    emit changed();
}

void FolderLauncherModel::setFailure(std::optional<QString> failure)
{
    if (failure == m_failure)
        return;
    m_failure = std::move(failure);
    emit changed();
}

void FolderLauncherModel::setCreating(bool creating)
{
    if (creating == m_isCreating)
        return;
    m_isCreating = creating;
    emit changed();
}

void FolderLauncherModel::queryChanged()
{
    m_failure.reset();
    m_highlightedId.reset();
    // The count goes up even when no path is browsed, so a late answer cannot bring an old listing
    // back. If a path takes number 1 and a search word then takes 2, the answer to 1 finds 2 here
    // and is dropped.
    const quint64 task = ++m_browsing;
    const QString q = m_query.trimmed();
    if (!isTypedPath(q)) {
        setListing(std::nullopt);
        if (!q.isEmpty())
            loadNearby();
        return;
    }
    const QString folder = splitTypedPath(q).first;
    // The held listing already covers this folder, so nothing is asked while only the last part of
    // the path changes. For a different folder the old listing stays until the new answer replaces
    // it.
    if (m_listing && m_listing->path == folder)
        return;
    // The lambda captures nothing on purpose: its closure is gone once this function returns,
    // while parameters are kept in the coroutine's frame across the co_await.
    auto browse = [](QPointer<FolderLauncherModel> self, QPointer<MacLink> link, QString folder, quint64 task) -> QCoro::Task<> {
        if (!link)
            co_return;
        std::optional<FolderListing> answer = co_await link->folders(folder);
        if (!self || self->m_browsing != task)
            co_return;
        // An empty answer clears the listing of the previous folder.
        self->setListing(std::move(answer));
    };
    browse(QPointer<FolderLauncherModel>(this), m_link, folder, task);
}

// Fetches the contents of folders near the known places, so that a search word can match them too.
// Entries stay for the model's lifetime, and only a failed request is dropped and tried again.
void FolderLauncherModel::loadNearby()
{
    if (!m_link || !m_link->browsesFolders())
        return;
    const KnownFolders known = places();
    for (const QString &path : nearbyFolders(known.pinned, known.recent, kPlaceLimit)) {
        if (m_nearby.count(path))
            continue;
        // A placeholder, so that a place is asked for once while its answer stands.
        m_nearby[path] = FolderListing {path, {}, true, std::nullopt};
        // No staleness check against m_browsing is needed here: an answer is filed under its own
        // path and stays useful for later search words.
        auto fetch = [](QPointer<FolderLauncherModel> self, QPointer<MacLink> link, QString path) -> QCoro::Task<> {
            std::optional<FolderListing> answer = co_await link->folders(path);
            if (!self)
                co_return;
            if (answer)
                self->m_nearby[path] = std::move(*answer);
            else
                self->m_nearby.erase(path); // asked again at the next search word
            emit self->changed();
        };
        fetch(QPointer<FolderLauncherModel>(this), m_link, path);
    }
}

KnownFolders FolderLauncherModel::places() const
{
    if (!m_link)
        return {};
    const QString computer = m_link->id();
    KnownFolders known = knownFolders(m_store->pinned(computer), m_store->recent(computer), m_link->sessions(),
                                      m_link->conversations().value_or(std::vector<Conversation> {}), m_store->removed(computer),
                                      kPlaceLimit);
    // The folder of the session being joined leads the recent folders unless it is pinned. It is
    // removed before it is prepended, so it is not listed twice.
    if (m_joining) {
        const QString joined = displayFolderPath(m_joining->cwd);
        if (!known.pinned.contains(joined)) {
            known.recent.removeAll(joined);
            known.recent.prepend(joined);
        }
    }
    return known;
}

std::vector<FolderSection> FolderLauncherModel::sections() const
{
    const KnownFolders known = places();
    std::vector<const FolderListing *> nearby;
    nearby.reserve(m_nearby.size());
    // Pointers avoid copying the listings. They stay valid because std::map keeps its elements in
    // place and nothing is added or erased during this call.
    for (const auto &[path, listing] : m_nearby)
        nearby.push_back(&listing);
    return folderSections(m_query, known.pinned, known.recent, m_listing, nearby);
}

std::vector<FolderChoice> FolderLauncherModel::choices() const
{
    std::vector<FolderChoice> out;
    // sections() returns a fresh value that lives until the loop ends, so its choices can be moved
    // out.
    for (FolderSection &s : sections())
        for (FolderChoice &c : s.choices)
            out.push_back(std::move(c));
    return out;
}

std::optional<FolderChoice> FolderLauncherModel::highlighted() const
{
    const std::vector<FolderChoice> all = choices();
    if (all.empty())
        return std::nullopt;
    // With no row chosen and nothing typed, a joining launcher starts on the joined session's
    // folder, wherever that row stands.
    if (m_joining && !m_highlightedId && m_query.isEmpty()) {
        const QString joined = displayFolderPath(m_joining->cwd);
        for (const FolderChoice &c : all)
            if (c.path == joined)
                return c;
        return all.front();
    }
    // The highlight is stored as an id, not an index, so it follows its row when the rows are
    // reordered. An id whose row has gone falls through to the first row.
    if (m_highlightedId)
        for (const FolderChoice &c : all)
            if (c.id() == *m_highlightedId)
                return c;
    return all.front();
}

void FolderLauncherModel::moveHighlight(int step)
{
    const std::vector<FolderChoice> all = choices();
    if (all.empty())
        return;
    const std::optional<FolderChoice> current = highlighted();
    qsizetype index = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (current && all[i].id() == current->id()) {
            index = qsizetype(i);
            break;
        }
    // The highlight stops at both ends instead of wrapping: with three rows, index 2 and step 1
    // give 3, which is clamped back to 2.
    index = std::clamp<qsizetype>(index + step, 0, qsizetype(all.size()) - 1);
    m_highlightedId = all[size_t(index)].id();
    m_failure.reset();
    emit changed();
}

// An explicit pick wins, then the kind lastAgent() finds for the highlighted folder among the
// link's sessions, then the default.
AgentKind FolderLauncherModel::agent() const
{
    if (m_pickedAgent)
        return *m_pickedAgent;
    if (const auto h = highlighted(); h && m_link)
        return lastAgent(h->path, m_link->sessions());
    return AgentKind::claude();
}

// An agent without a set-up entry is not held back, so nothing is pending before loadSetup() has
// an answer or when there is no daemon.
std::optional<AgentSetup> FolderLauncherModel::pendingSetup() const
{
    const auto it = m_setup.find(agent().rawValue);
    if (it == m_setup.end())
        return std::nullopt;
    const AgentSetup &s = it->second;
    if (!s.installed || s.signedIn == false)
        return s;
    return std::nullopt;
}

// Finds another agent to offer in place of the current one: the first in the link's order that is
// known to be installed and not signed out. The shell needs no set-up entry, but without one it is
// returned only when no other kind qualifies.
std::optional<AgentKind> FolderLauncherModel::fallbackAgent() const
{
    if (!m_link)
        return std::nullopt;
    const AgentKind current = agent();
    bool hasShell = false;
    for (const AgentKind &kind : m_link->agents().kinds()) {
        if (kind == current)
            continue;
        if (kind == AgentKind::shell())
            hasShell = true;
        const auto it = m_setup.find(kind.rawValue);
        if (it != m_setup.end() && it->second.installed && it->second.signedIn != false)
            return kind;
    }
    return hasShell ? std::optional(AgentKind::shell()) : std::nullopt;
}

QString FolderLauncherModel::setupMessage(const AgentSetup &setup)
{
    return setup.name + (setup.installed ? QStringLiteral(" isn\u2019t signed in on this computer.") : QStringLiteral(" isn\u2019t installed on this computer."));
}

void FolderLauncherModel::runSetup(const AgentSetup &setup) const
{
    if (setup.installed)
        openInTerminal(setup.signIn, "signing in to "_L1 + setup.name);
    else
        openInTerminal(setup.install, "installing "_L1 + setup.name);
}

QCoro::Task<> FolderLauncherModel::loadSetup()
{
    // Without a daemon m_setup stays empty, so pendingSetup() reports nothing.
    if (!m_daemon)
        co_return;
    QPointer<FolderLauncherModel> self(this);
    const std::optional<AgentSetup::Answer> answer = co_await m_daemon->agents();
    if (!self || !answer)
        co_return;
    std::map<QString, AgentSetup> setup;
    for (const AgentSetup &s : answer->agents)
        setup.emplace(s.kind, s); // the first of a kind wins
    // An unchanged answer emits nothing, so asking repeatedly does not disturb the views.
    if (setup == self->m_setup)
        co_return;
    self->m_setup = std::move(setup);
    emit self->changed();
}

// Sessions that are gone are left out, so their ids do not count as taken when a name is chosen or
// checked.
QSet<QString> FolderLauncherModel::liveSessionIds() const
{
    QSet<QString> ids;
    if (m_link)
        for (const Session &s : m_link->sessions())
            if (s.status != SessionStatus::gone)
                ids.insert(s.id);
    return ids;
}

QString FolderLauncherModel::sessionName() const
{
    const auto h = highlighted();
    return h ? launcherSessionName(h->path, liveSessionIds()) : QString();
}

std::optional<QString> FolderLauncherModel::problem() const
{
    // The last create failure comes first, then missing set-up, then the name and folder check. A
    // failure stays until the query changes, the highlight moves, it is cleared or another create
    // starts.
    if (m_failure)
        return m_failure;
    if (const auto pending = pendingSetup())
        return setupMessage(*pending);
    const auto h = highlighted();
    return newSessionProblem(sessionName(), h ? h->path : QString(), liveSessionIds());
}

bool FolderLauncherModel::canCreate() const
{
    const auto h = highlighted();
    const QString name = sessionName();
    const QString folder = h ? h->path : QString();
    // m_failure is not consulted, so a failed create can be tried again as it is. m_isCreating
    // blocks a second request while one is running.
    return isNewSessionComplete(name, folder) && !newSessionProblem(name, folder, liveSessionIds()) && !pendingSetup() && !m_isCreating;
}

QCoro::Task<std::optional<QString>> FolderLauncherModel::create()
{
    if (!canCreate() || !m_link)
        co_return std::nullopt;
    QPointer<FolderLauncherModel> self(this);
    QPointer<MacLink> link = m_link;
    // Name, folder, agent and group are read before the wait, since the query or highlight may
    // change while the request runs.
    const QString name = sessionName().trimmed();
    const QString folder = highlighted()->path.trimmed();
    const AgentKind kind = agent();
    const std::optional<QString> group = m_joining ? m_joining->group : std::nullopt;
    // Cleared without a signal of its own; setCreating() emits changed() right after.
    m_failure.reset();
    setCreating(true);
    const MacLink::CreateResult result = co_await link->createSession(name, folder, kind, group, std::nullopt);
    // The session may exist even though the launcher has closed, so its id is still returned, but
    // no member can be touched.
    if (!self)
        co_return result.kind == MacLink::CreateResult::Kind::created ? std::optional(result.text) : std::nullopt;
    if (result.kind == MacLink::CreateResult::Kind::created) {
        // The link is checked again after the wait, because the folder is recorded under its id.
        if (link)
            self->m_store->record(folder, link->id());
        self->setCreating(false);
        co_return result.text;
    }
    // Set before setCreating() emits, so listeners see the end of the request and its failure
    // together.
    self->m_failure = result.text;
    self->setCreating(false);
    emit self->changed();
    co_return std::nullopt;
}

} // namespace quorvel
