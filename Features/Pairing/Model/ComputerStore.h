#pragma once

// The paired remote computers as the application keeps them, in computers.json.

#include "Features/Pairing/Model/ComputerTile.h"
#include "Protocol/PairingRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

struct RemoteComputer {
    PairedDaemon daemon;
    ComputerTile::Ink ink = ComputerTile::Ink::clay;
    std::optional<QString> nickname;
    bool operator==(const RemoteComputer &) const = default;
};

struct ComputerStore {
    QString url;
    // Entries of the file that did not decode: never shown, written back unchanged after the
    // others at every save, so that one bad record loses neither the others nor itself.
    std::vector<QJsonValue> kept;
    // A file that could not be read and could not be moved aside either: saves leave it alone.
    bool holdsUnreadable = false;

    // The records of the file, read entry by entry. A file that is there but cannot be read or
    // is no JSON array is renamed aside (computers.json.unreadable-<time>) and reads as empty.
    std::vector<RemoteComputer> load();
    // The whole list, then the kept entries; nothing to write removes the file. False when
    // any step failed; the callers do not look.
    bool save(const std::vector<RemoteComputer> &computers) const;

    // One entry of the file, or nothing when it does not decode.
    static std::optional<RemoteComputer> decodeEntry(const QJsonValue &value);
    static QJsonObject encodeEntry(const RemoteComputer &computer);
};

// When an upgrade from the relay to the local network was last tried, per computer id.
struct RelayUpgrades {
    static constexpr qint64 kMinimumGapSeconds = 60;
    std::map<QString, QDateTime> lastTried;

    // False within 60 seconds of the last try for the id; otherwise notes `at` and answers true.
    bool shouldTry(const QString &id, const QDateTime &at);
    bool operator==(const RelayUpgrades &) const = default;
};

// The fixed state that the "Pair a Phone or Computer" sheet shows in demo mode.
struct PairPhoneSheetDemo {
    QString offer;
    QString typed;
    bool operator==(const PairPhoneSheetDemo &) const = default;
};

} // namespace quorvel
