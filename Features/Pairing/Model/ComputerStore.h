#pragma once

// The paired remote computers as the application keeps them, in computers.json.

#include "Features/Pairing/Model/ComputerTile.h"
#include "Protocol/PairingRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quorvel {

struct RemoteComputer {
    PairedDaemon daemon;
    ComputerTile::Ink ink = ComputerTile::Ink::clay;
    std::optional<QString> nickname;
    bool operator==(const RemoteComputer &) const = default;
};

struct ComputerStore {
    // What saves share: which tokens the keychain holds, and which save is the newest.
    struct Secrets {
        // Service id -> the token the keychain holds for it.
        std::map<QString, QString> held;
        // Records read without a token (it is in the keychain) whose token is not known here.
        std::set<QString> elsewhere;
        quint64 generation = 0;
        // The newest save whose writing has finished (whether it wrote or left it to a newer one).
        quint64 settled = 0;
        bool useKeychain = true;
        bool isSettled() const { return settled == generation; }
    };

    QString url;
    // Entries of the file that did not decode: never shown, written back unchanged after the
    // others at every save, so that one bad record loses neither the others nor itself.
    std::vector<QJsonValue> kept;
    // A file that could not be read and could not be moved aside either: saves leave it alone.
    bool holdsUnreadable = false;
    std::shared_ptr<Secrets> secrets = std::make_shared<Secrets>();

    // The records of the file, read entry by entry. A file that is there but cannot be read or
    // is no JSON array is renamed aside (computers.json.unreadable-<time>) and reads as empty.
    // A record stored without its token (the keychain holds it) comes with an empty token and
    // its id in `secrets->elsewhere`.
    std::vector<RemoteComputer> load();
    // The whole list, then the kept entries; nothing to write removes the file. Each token
    // goes to the keychain first; the file holds the records whose token the keychain took
    // without it, the others with it. The file is written once the keychain answered (at once
    // when no token is new), and only by the newest save. Failures are silent.
    void save(const std::vector<RemoteComputer> &computers) const;
    // Reads the keychain's token of a record loaded without one; known tokens leave
    // `elsewhere`.
    QCoro::Task<std::optional<QString>> readToken(QString id) const;

    // One entry of the file, or nothing when it does not decode.
    static std::optional<RemoteComputer> decodeEntry(const QJsonValue &value);
    static QJsonObject encodeEntry(const RemoteComputer &computer, bool withToken = true);
};

// When an upgrade from the relay to the local network was last tried, per computer id.
struct RelayUpgrades {
    static constexpr qint64 kMinimumGapSeconds = 60;
    std::map<QString, QDateTime> lastTried;

    // False within 60 seconds of the last try for the id; otherwise notes `at` and answers true.
    bool shouldTry(const QString &id, const QDateTime &at);
    bool operator==(const RelayUpgrades &) const = default;
};

// The fixed states the "Pair a Phone or Computer" sheet shows in place of the real flow: a
// sample code that is never watched, or a pause after a wrong code.
enum class PairPhoneSheetDemo { sample, paused };

} // namespace quorvel
