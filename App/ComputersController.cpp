// The paired remote computers: their names and inks, adding, restyling, moving and removing
// them, which one is shown, and the watch that follows them on the local network.

#include "App/ComputersController.h"

#include "App/CommandFailures.h"
#include "App/Presentation.h"
#include "App/Runtime.h"
#include "App/Selection.h"
#include "App/ConnectionChange.h"
#include "App/PollTick.h"

#include "Connection/Unpair.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Terminal/Views/TerminalSettings.h"
#include "Features/Voice/Model/VoiceKeyHandover.h"
#include "Link/MacLink.h"
#include "LinkClients/FeatureClients.h"
#include "Protocol/WireCoding.h"

#include <QCoroFuture>

#include <algorithm>

namespace quorvel {

namespace {

// Keeps two lists in step in the shared Links, the stored record of each paired computer and the
// live link to it, matched by id. A change copies a list, edits the copy and sets it back, and
// edits to the records made by the person or reported by a link are then saved. Loading and adding
// create links whose signals lead back here, so a link can drop its own computer or store a
// changed record. The watch coroutine runs passes on the shared poll tick while computers are
// paired, and moves links to addresses that discovery finds.
constexpr std::chrono::seconds kUnpairLimit {10};

// The same key bytes, whatever base64 form each side wrote.
bool sameKey(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Two missing keys do not count as equal, so a computer stored without a key never matches an
    // advert that also lacks one.
    if (!a || !b)
        return false;
    const auto x = wire::parseBase64(*a);
    const auto y = wire::parseBase64(*b);
    // Text that does not parse as base64 on either side also gives false.
    return x && y && *x == *y;
}

} // namespace

// The discovery object is a Qt child of this controller and is deleted with it. It stays idle
// here; startComputerWatch starts it.
ComputersController::ComputersController(Links &links, Selection &selection, Presentation &presentation, CommandFailures &failures,
                                         CommandCenterController &commandCenter, VoiceKeyHandover &keyHandover, PollTick &pollTick,
                                         QNetworkAccessManager &network, const QString &folder)
    : m_links(links), m_selection(selection), m_presentation(presentation), m_failures(failures), m_commandCenter(commandCenter),
      m_keyHandover(keyHandover), m_pollTick(pollTick), m_network(network),
      m_computerStore(ComputerStore {folder + QStringLiteral("/computers.json")}), m_discovery(new DaemonDiscovery(this))
{
}

// ---- names and colours ---------------------------------------------------------------------------

QString ComputersController::computerName(const QString &computerId) const
{
    for (const RemoteComputer &computer : m_links.remoteComputers())
        if (computer.daemon.id == computerId) {
            // An empty nickname counts as none, and the search goes on to the name the link's
            // service reports.
            if (computer.nickname && !computer.nickname->isEmpty())
                return *computer.nickname;
            break;
        }
    for (MacLink *link : m_links.allLinks())
        if (link->id() == computerId)
            return link->daemon().name;
    return QStringLiteral("Computer");
}

ComputerTile::Ink ComputersController::ink(const QString &computerId) const
{
    for (const RemoteComputer &computer : m_links.remoteComputers())
        if (computer.daemon.id == computerId)
            return computer.ink;
    return ComputerTile::Ink::teal;
}

MacLink *ComputersController::remoteLink(const QString &computerId) const
{
    for (MacLink *link : m_links.remoteLinks())
        if (link->id() == computerId)
            return link;
    return nullptr;
}

void ComputersController::saveComputers() { m_computerStore.save(m_links.remoteComputers()); }

// ---- loading, adding and the links -------------------------------------------------------------

MacLink *ComputersController::makeRemoteLink(const PairedDaemon &record, bool connectNow)
{
    // The signals are wired and the link is in the shared list before it connects, so a handler
    // that runs during connecting already finds the link by its id.
    auto *link = makeLink(record);
    link->setNetwork(&m_network);
    connect(link, &MacLink::sessionsChangedFrom, this, [this, link](const std::vector<Session> &before) {
        Q_EMIT sessionsChangedOn(link, before);
    });
    // This runs while the link is still emitting, which is why dropComputer deletes it with
    // deleteLater and not at once.
    connect(link, &MacLink::unauthorized, this, [this, link] { dropComputer(link->id()); });
    connect(link, &MacLink::daemonAdopted, this, [this, link] { replaceDaemon(link->daemon()); });
    m_failures.wire(link);
    // A key file beside the pairing record may go to a paired computer's service too, when
    // that one keeps keys and this computer's does not.
    connect(link, &MacLink::voiceChanged, this, [this, link] { voiceKeysChanged(link); });
    auto links = m_links.remoteLinks();
    links.push_back(link);
    m_links.setRemoteLinks(links);
    if (connectNow)
        link->connect();
    return link;
}

void ComputersController::loadComputers()
{
    // Existing links mean the computers were loaded or added already; a second load would make a
    // second link for each record.
    if (!m_links.remoteLinks().empty())
        return;
    std::vector<RemoteComputer> computers;
    // A record that carries this computer's own id is left out, so the computer is not listed as
    // its own remote.
    for (RemoteComputer &computer : m_computerStore.load())
        if (!m_links.localLink() || computer.daemon.id != m_links.localLink()->id())
            computers.push_back(std::move(computer));
    m_links.setRemoteComputers(computers);
    std::vector<QString> waiting;
    for (const RemoteComputer &computer : computers) {
        // A record stored without its token waits for the keychain; one whose token cannot
        // be read stays offline, its record as it was.
        const bool hasToken = !computer.daemon.token.isEmpty();
        // The link is made even without a token, so the computer shows up offline until
        // readComputerTokens fills the token in.
        makeRemoteLink(computer.daemon, hasToken);
        if (!hasToken)
            waiting.push_back(computer.daemon.id);
    }
    if (!waiting.empty())
        readComputerTokens(waiting);
    startComputerWatch();
}

// The ids are taken by value because the coroutine outlives its caller's vector once it first
// suspends. Each token is read in turn, then put into both the record and the link. Nothing is
// saved, as the token came from the store itself.
QCoro::Task<> ComputersController::readComputerTokens(std::vector<QString> ids)
{
    QPointer<ComputersController> self(this);
    // A copy of the store, so that a read in progress does not depend on the controller staying
    // alive.
    const ComputerStore store = m_computerStore;
    for (const QString &id : ids) {
        const auto token = co_await store.readToken(id);
        // One token that cannot be read does not hold up the computers after it.
        if (!self || !token)
            continue;
        // The list is read afresh after the wait, since computers may have been added, moved or
        // removed meanwhile. A token that arrived in that time, say by pairing again, is not
        // overwritten, because only empty ones are filled.
        std::vector<RemoteComputer> computers = self->m_links.remoteComputers();
        for (RemoteComputer &c : computers)
            if (c.daemon.id == id && c.daemon.token.isEmpty())
                c.daemon.token = *token;
        self->m_links.setRemoteComputers(computers);
        if (MacLink *link = self->remoteLink(id); link && link->daemon().token.isEmpty()) {
            PairedDaemon record = link->daemon();
            record.token = *token;
            link->setDaemon(record);
            link->connect();
        }
    }
}

// The order matters: the record and its link must both be in the shared lists before the last
// steps, because startComputerWatch does nothing with an empty list and showComputer ignores an id
// that has no link.
RemoteComputer ComputersController::addComputer(const PairedDaemon &record)
{
    std::vector<RemoteComputer> computers = m_links.remoteComputers();
    const auto found = std::find_if(computers.begin(), computers.end(),
                                    [&](const RemoteComputer &c) { return c.daemon.id == record.id; });
    if (found != computers.end()) {
        // Only the daemon part is replaced, which is what keeps the ink, the nickname and the
        // place in the list.
        found->daemon = record;
        m_links.setRemoteComputers(computers);
        if (MacLink *link = remoteLink(record.id)) {
            link->setDaemon(record);
            link->connect();
        }
    } else {
        // Teal counts as taken from the start because ink() gives it to this computer, so the
        // first remote computer is offered another colour.
        std::vector<ComputerTile::Ink> used {ComputerTile::Ink::teal};
        for (const RemoteComputer &c : computers)
            used.push_back(c.ink);
        computers.push_back(RemoteComputer {record, ComputerTile::next(used), std::nullopt});
        m_links.setRemoteComputers(computers);
        makeRemoteLink(record);
    }
    saveComputers();
    startComputerWatch();
    showComputer(record.id);
    for (const RemoteComputer &c : m_links.remoteComputers())
        if (c.daemon.id == record.id)
            return c;
    // Reached only if the record is no longer in the list after the steps above.
    return RemoteComputer {record, ComputerTile::Ink::clay, std::nullopt};
}

// ---- restyling, moving, removing ---------------------------------------------------------------

void ComputersController::restyleComputer(const QString &computerId, const std::optional<QString> &nickname, ComputerTile::Ink ink)
{
    // When no record matches, the distance equals the list's size, for example 3 with three
    // computers, and the check below returns.
    const auto index = std::find_if(m_links.remoteComputers().begin(), m_links.remoteComputers().end(),
                                    [&](const RemoteComputer &c) { return c.daemon.id == computerId; })
        - m_links.remoteComputers().begin();
    if (size_t(index) >= m_links.remoteComputers().size())
        return;
    const QString trimmed = nickname.value_or(QString()).trimmed();
    std::optional<QString> stored = trimmed;
    if (trimmed.isEmpty())
        stored = std::nullopt;
    else if (MacLink *link = remoteLink(computerId); link && trimmed == link->daemon().name)
        stored = std::nullopt;
    std::vector<RemoteComputer> computers = m_links.remoteComputers();
    computers[index].nickname = stored;
    m_links.setRemoteComputers(computers);
    computers[index].ink = ink;
    m_links.setRemoteComputers(computers);
    saveComputers();
}

void ComputersController::moveComputer(const QString &computerId, int offset)
{
    const auto index = std::find_if(m_links.remoteComputers().begin(), m_links.remoteComputers().end(),
                                    [&](const RemoteComputer &c) { return c.daemon.id == computerId; })
        - m_links.remoteComputers().begin();
    if (size_t(index) >= m_links.remoteComputers().size())
        return;
    const qsizetype target = index + offset;
    // The ends of the list do not wrap: index 0 with offset -1 gives -1 and nothing moves, while
    // index 1 with offset -1 swaps places 1 and 0. The size comparison needs the test for negative
    // values before it, as the cast would turn -1 into a huge number.
    if (target < 0 || size_t(target) >= m_links.remoteComputers().size())
        return;
    std::vector<RemoteComputer> computers = m_links.remoteComputers();
    std::swap(computers[index], computers[target]);
    m_links.setRemoteComputers(computers);
    saveComputers();
}

void ComputersController::removeComputer(const QString &computerId)
{
    // The record is copied out first because dropComputer erases it, and the request to the
    // service still needs its contents.
    std::optional<PairedDaemon> copy;
    for (const RemoteComputer &c : m_links.remoteComputers())
        if (c.daemon.id == computerId)
            copy = c.daemon;
    if (!copy)
        return;
    dropComputer(computerId);
    // Done locally first; a service that cannot be reached keeps its pairing. The task runs
    // to its own end, bounded by the limit, and its outcome is of no interest.
    unpairComputer(*copy, ClientInfo::current(), kUnpairLimit);
}

void ComputersController::dropComputer(const QString &computerId)
{
    // This computer is shown first, while the link is still listed. Leaving stores the old
    // selection under the dropped id, so the erase of the selections further down has to come
    // after this call.
    if (m_links.shownComputer() == computerId)
        showComputer(std::nullopt);
    std::vector<MacLink *> links;
    for (MacLink *link : m_links.remoteLinks()) {
        if (link->id() == computerId) {
            link->disconnect();
            // Deletion waits for the event loop, since the call may come from one of this link's
            // own signals.
            link->deleteLater();
        } else {
            links.push_back(link);
        }
    }
    m_links.setRemoteLinks(links);
    std::vector<RemoteComputer> computers;
    for (const RemoteComputer &computer : m_links.remoteComputers())
        if (computer.daemon.id != computerId)
            computers.push_back(computer);
    m_links.setRemoteComputers(computers);
    m_selection.selections.erase(computerId);
    // What the person allowed that computer goes with it: a computer paired again later under
    // the same id asks anew.
    settings::terminalClipboardAllowed[computerId].remove();
    saveComputers();
    if (m_commandCenter.phase().isLive() && !m_commandCenter.isDemo())
        m_commandCenter.sessionsChanged();
    // Checked after the records were replaced, so removing the last computer ends the watch.
    if (m_links.remoteComputers().empty())
        stopComputerWatch();
}

void ComputersController::replaceDaemon(const PairedDaemon &record)
{
    std::vector<RemoteComputer> computers = m_links.remoteComputers();
    bool changed = false;
    // A record equal to the stored one changes nothing and writes no file, so the watch and a
    // link's own signal may both report the same change.
    for (RemoteComputer &computer : computers)
        if (computer.daemon.id == record.id && !(computer.daemon == record)) {
            computer.daemon = record;
            changed = true;
        }
    if (!changed)
        return;
    m_links.setRemoteComputers(computers);
    saveComputers();
}

// ---- the shown computer ----------------------------------------------------------------------------

void ComputersController::showComputer(const std::optional<QString> &computerId)
{
    std::optional<QString> target = computerId;
    // This computer is represented by no id at all, so its own id is turned into none before the
    // comparison below.
    if (target && m_links.localLink() && *target == m_links.localLink()->id())
        target = std::nullopt;
    if (target == m_links.shownComputer())
        return;
    if (target && !remoteLink(*target))
        return;
    // Must run before the shown computer changes, because afterwards shownLink would be the one
    // being entered and the selection would be filed under the wrong id.
    if (MacLink *leaving = m_links.shownLink(); leaving && m_selection.selection())
        m_selection.selections[leaving->id()] = *m_selection.selection();
    m_selection.setPreviewing(std::nullopt);
    m_selection.setDesignGroup(std::nullopt);
    m_presentation.setBrowserFullScreen(false);
    m_links.setShownComputer(target);
    MacLink *shown = m_links.shownLink();
    if (!shown)
        return;
    // The stored session may have ended while another computer was shown, so it is looked up among
    // the current sessions first.
    if (const auto it = m_selection.selections.find(shown->id()); it != m_selection.selections.end())
        for (const Session &session : shown->sessions())
            if (session.id == it->second) {
                m_selection.setSelection(it->second);
                return;
            }
    m_selection.setSelection(std::nullopt);
    m_selection.reconcileSelection(shown->sessions(), {});
}

void ComputersController::refreshCommandCenterKey()
{
    m_commandCenter.refreshHasKey();
}

void ComputersController::voiceKeysChanged(MacLink *link)
{
    m_keyHandover.handOver({{link->id(), link->daemon().name, link->isConnected(), link->client<MacVoiceKeys>()}});
    refreshCommandCenterKey();
}

// ---- the computer watch ------------------------------------------------------------------------------

void ComputersController::startComputerWatch()
{
    // A running watch makes this a no-op, so loading and adding can both call it freely.
    if (m_links.remoteComputers().empty() || discoveryWatcher)
        return;
    m_discovery->start();
    Runtime::TaskHandle handle;
    // The controller keeps one copy of the handle to cancel with, and the coroutine keeps the
    // other to test. Each start makes a new handle, so cancelling an old watch does not touch a
    // newer one.
    discoveryWatcher = handle;
    computerWatch(handle);
}

void ComputersController::stopComputerWatch()
{
    if (discoveryWatcher)
        discoveryWatcher->cancel();
    discoveryWatcher.reset();
    // Discovery goes on running while a computer is being added, even though the watch itself has
    // ended.
    if (!m_presentation.isAddingComputer())
        m_discovery->stop();
}

// Each round waits for a tick, makes a pass, and then either goes round again or sleeps until a
// connection changes. The weak pointer is tested after each wait, because the controller may have
// been destroyed in the meantime.
QCoro::Task<> ComputersController::computerWatch(Runtime::TaskHandle handle)
{
    QPointer<ComputersController> self(this);
    while (true) {
        // On the one tick of the loops that poll (App/PollTick.h).
        const QFuture<void> tick = self->m_pollTick.next();
        co_await tick;
        if (!self)
            co_return;
        // A watch stopped while it waited makes its last pass, as the loop's contract says.
        self->computerWatchPass(self->m_discovery->daemons(), QDateTime::currentDateTimeUtc());
        if (handle.isCancelled())
            co_return;
        // With every computer connected directly the pass has nothing to do until one of them
        // drops or comes through the relay, or the computers change: it waits for that rather
        // than waking each period.
        const std::vector<MacLink *> links = self->m_links.remoteLinks();
        // An empty list also counts as all direct, so with no links left the loop sleeps and does
        // not poll. One disconnected or relayed link is enough to keep it on the tick.
        const bool allDirect = std::all_of(links.begin(), links.end(), [](MacLink *l) {
            return l && l->isConnected() && l->route() != ConnectionRoute::Kind::relay;
        });
        if (allDirect) {
            // Nothing suspends between the check above and this call, so a change handled on this
            // thread cannot slip in between and be missed. After the change the loop still waits
            // for the next tick before its pass.
            const QFuture<void> change = connectionChange(self->m_links, links);
            co_await change;
            if (!self)
                co_return;
        }
    }
}

void ComputersController::computerWatchPass(const QList<DiscoveredDaemon> &found, const QDateTime &now)
{
    // Works on a copy of the list, since moving a link can set off handlers that change the shared
    // one.
    const std::vector<MacLink *> links = m_links.remoteLinks();
    for (MacLink *link : links) {
        const auto seen = std::find_if(found.begin(), found.end(), [&](const DiscoveredDaemon &d) { return d.id == link->id(); });
        // A computer that is not advertised, or whose advert has no endpoint, keeps the address it
        // has.
        if (seen == found.end() || !seen->endpoint)
            continue;
        // Still waiting for its token, or it could not be read: the link stays as it is.
        if (link->daemon().token.isEmpty())
            continue;
        // An advert is only believed for the computer whose key it carries.
        if (!sameKey(seen->key, link->daemon().key))
            continue;
        const Endpoint &endpoint = *seen->endpoint;
        if (!link->isConnected()) {
            // A disconnected link gets a new address only when the host or port differs. If the
            // host is the same but the port went from 5000 to 5001, the link is moved and the
            // record saved; if both match, neither happens, though absorb still runs.
            if (link->daemon().host != endpoint.host || link->daemon().port != endpoint.port) {
                link->setAddress(endpoint.host, endpoint.port, seen->name);
                replaceDaemon(link->daemon());
            }
            m_discovery->absorb(link->id());
        } else if (link->route() == ConnectionRoute::Kind::relay && relayUpgrades.shouldTry(link->id(), now)) {
            link->setAddress(endpoint.host, endpoint.port, seen->name);
            replaceDaemon(link->daemon());
        }
    }
}

void ComputersController::openSession(const QString &sessionId)
{
    // The computer is switched before the session is selected. The other way round, showComputer
    // would file the new session under the computer being left and then replace the selection. If
    // no link holds the session, the shown computer stays and the id is selected anyway.
    if (MacLink *holder = m_links.linkForSession(sessionId))
        showComputer(holder->id());
    m_selection.setSelection(sessionId);
}

void ComputersController::openCommandCenterSession(const QString &macId, const QString &sessionId)
{
    for (MacLink *link : m_links.allLinks()) {
        if (!link || link->id() != macId)
            continue;
        // The session is checked before anything is switched, so a row whose session has gone
        // leaves the view as it was.
        if (!link->session(sessionId))
            return;
        showComputer(macId);
        m_selection.setSelection(sessionId);
        return;
    }
}

} // namespace quorvel
