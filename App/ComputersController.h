#pragma once

// The application side of paired computers: their names and inks, adding, restyling, moving
// and removing them, which one is shown, their store and the watch that follows them on the
// local network. The computers' records and links are shared in `Links`, which this controller
// writes.

#include "App/Links.h"
#include "App/Runtime.h"
#include "Connection/DaemonDiscovery.h"
#include "Features/Pairing/Model/ComputerStore.h"
#include "Features/Pairing/Model/ComputerTile.h"
#include "Protocol/Observation.h"
#include "Protocol/PairingRecords.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace quorvel {

class CommandCenterController;
class CommandFailures;
class MacLink;
class PollTick;
class Presentation;
class Selection;
class VoiceKeyHandover;

class ComputersController final : public QObject {
    Q_OBJECT

public:
    ComputersController(Links &links, Selection &selection, Presentation &presentation, CommandFailures &failures,
                        CommandCenterController &commandCenter, VoiceKeyHandover &keyHandover, PollTick &pollTick,
                        QNetworkAccessManager &network, const QString &folder);

    // The watch's task while it runs, and when each relayed link last tried the local network.
    std::optional<Runtime::TaskHandle> discoveryWatcher;
    RelayUpgrades relayUpgrades;

    // Set once at construction, never replaced.
    const ComputerStore &computerStore() const { return m_computerStore; }
    DaemonDiscovery *discovery() const { return m_discovery; }

    // The nickname of a paired computer, else the name its link's service reports, else
    // "Computer".
    QString computerName(const QString &computerId) const;
    // The tile colour of a paired computer; teal for this computer and any other id.
    ComputerTile::Ink ink(const QString &computerId) const;
    // The link of a paired computer.
    MacLink *remoteLink(const QString &computerId) const;
    // Shows a computer (none or this computer's id: this computer), keeping each computer's
    // selection in the state's `selections`.
    void showComputer(const std::optional<QString> &computerId);
    // Shows the computer that holds the session and selects it (a notice's or a row's click).
    void openSession(const QString &sessionId);
    // Shows a session a command-center row points at; nothing when it is gone.
    void openCommandCenterSession(const QString &macId, const QString &sessionId);
    // Reads computers.json and makes one started link per paired computer, once per run.
    void loadComputers();
    // Without `connectNow` the link waits (for its token from the keychain).
    MacLink *makeRemoteLink(const PairedDaemon &record, bool connectNow = true);
    // Stores a newly paired computer (or replaces the record of one paired before, keeping
    // its ink, nickname and place), connects it, saves and shows it.
    RemoteComputer addComputer(const PairedDaemon &record);
    // The style form's Done: a trimmed nickname (none when empty or the reported name) and ink.
    void restyleComputer(const QString &computerId, const std::optional<QString> &nickname, ComputerTile::Ink ink);
    // Swaps a paired computer with its neighbour in the rail (-1 up, +1 down).
    void moveComputer(const QString &computerId, int offset);
    // The person's removal: dropped here, then its service is asked once to forget this one.
    void removeComputer(const QString &computerId);
    // A computer whose service no longer accepts this one is removed here, without asking it.
    void dropComputer(const QString &computerId);
    // The link learned a changed record: store it.
    void replaceDaemon(const PairedDaemon &record);
    // The command center's `hasKey` after a link's voice capability changed.
    void refreshCommandCenterKey();
    // A link's voice keys changed: the key files waiting beside the pairing record may go to
    // its service now, and the command center's `hasKey` follows.
    void voiceKeysChanged(MacLink *link);
    // The computer watch: discovery and a pass every watch period while computers are paired.
    void startComputerWatch();
    void stopComputerWatch();
    // One pass of the watch over what discovery lists: links that are not connected follow a
    // moved address, relayed ones are moved to the local network at most once a minute. Only
    // an advert whose key is the stored key's bytes may move or rename a computer.
    void computerWatchPass(const QList<DiscoveredDaemon> &found, const QDateTime &now);

Q_SIGNALS:
    // A paired computer's sessions changed from `previous`; the root follows with the group
    // orders, notices, selection and talk.
    void sessionsChangedOn(MacLink *link, const std::vector<Session> &previous);

private:
    QCoro::Task<> computerWatch(Runtime::TaskHandle handle);
    QCoro::Task<> readComputerTokens(std::vector<QString> ids);
    void saveComputers();

    Links &m_links;
    Selection &m_selection;
    Presentation &m_presentation;
    CommandFailures &m_failures;
    CommandCenterController &m_commandCenter;
    VoiceKeyHandover &m_keyHandover;
    PollTick &m_pollTick;
    QNetworkAccessManager &m_network;
    ComputerStore m_computerStore;
    DaemonDiscovery *m_discovery = nullptr;
};

} // namespace quorvel
