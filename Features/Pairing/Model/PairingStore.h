#pragma once

// The file that keeps this computer's own pairing (pairing.json) in the application's folder.
// It holds the service's token, so the folder is 0700 and the file 0600.

#include "Protocol/PairingRecords.h"

#include <QString>

#include <optional>

namespace quorvel {

struct PairingStore {
    QString url;

    // ~/.local/share/Quorvel/pairing.json.
    static QString defaultUrl();
    // The folder that holds pairing.json, computers.json, keymap.json and run.json.
    static QString applicationFolder();

    // The stored record; nothing when the file is missing, unreadable or does not decode.
    std::optional<PairedDaemon> load() const;
    // Writes the record, creating the folder 0700 and the file 0600; false when it failed.
    bool save(const PairedDaemon &daemon) const;
    // Deletes the file; a missing file is no error.
    void remove() const;
};

// Writes `data` to `path` atomically: the folder made 0700, the file 0600 before any byte of
// the secret is in it.
bool writePrivateFile(const QString &path, const QByteArray &data);

} // namespace quorvel
