#pragma once

// The paired remote computers as the application keeps them, in computers.json.

#include "Protocol/PairingRecords.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

namespace ComputerTile {
enum class Ink { teal, clay, violet, sand, rose, slate };
}

struct RemoteComputer {
    PairedDaemon daemon;
    ComputerTile::Ink ink = ComputerTile::Ink::clay;
    std::optional<QString> nickname;
    bool operator==(const RemoteComputer &) const = default;
};

struct ComputerStore {
    QString url;

    // The records of the file; a file that cannot be read or decoded is an empty list, and an
    // entry that does not decode is dropped.
    std::vector<RemoteComputer> load() const;
    // The whole list; an empty list removes the file. Failures end the save silently.
    void save(const std::vector<RemoteComputer> &computers) const;
};

// When an upgrade from the relay to the local network was last tried, per computer id.
struct RelayUpgrades {
    std::map<QString, QDateTime> lastTried;
    bool operator==(const RelayUpgrades &) const = default;
};

// The fixed state that the "Pair a Phone or Computer" sheet shows in demo mode.
struct PairPhoneSheetDemo {
    QString offer;
    QString typed;
    bool operator==(const PairPhoneSheetDemo &) const = default;
};

} // namespace quorvel
