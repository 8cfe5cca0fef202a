#pragma once

// The file that keeps this computer's own pairing (pairing.json) in the application's folder.
// It holds the service's token, so the folder is 0700 and the file 0600.

#include "Protocol/PairingRecords.h"

#include <QString>

#include <QCoroTask>

#include <optional>

namespace quorvel {

struct PairingStore {
    QString url;

    // ~/.local/share/Quorvel/pairing.json.
    static QString defaultUrl();
    // The folder that holds pairing.json, computers.json, keymap.json and run.json.
    static QString applicationFolder();

    // The stored record as the file holds it; nothing when the file is missing, unreadable or
    // does not decode. A record whose token is in the keychain comes with an empty token.
    std::optional<PairedDaemon> load() const;
    // The stored record with its token, read from the keychain when the file does not hold
    // it; nothing when that token cannot be read either, so that this computer pairs again.
    QCoro::Task<std::optional<PairedDaemon>> loadWithToken() const;
    // Writes the record, creating the folder 0700 and the file 0600: the token goes to the
    // keychain first, and the file holds it only when the keychain did not take it. Silent.
    void save(const PairedDaemon &daemon) const;
    // Saves of any store that have not written their file yet.
    static int pendingSaves();
    // Deletes the file and the keychain's token; a missing file is no error.
    void remove() const;
};

} // namespace quorvel
