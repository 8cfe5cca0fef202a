#pragma once

// The keychain of this desktop: the Secret Service, reached through QtKeychain (which loads
// libsecret at run time). Pairing tokens live there when a service answers; the files that
// would otherwise hold them (pairing.json, computers.json) then keep the records without
// them. The keychain is used only while it can answer without asking the person anything: the
// session bus is asked first whether a Secret Service runs there (none is started for the
// question) and whether its default collection is there and unlocked. A desktop with no Secret
// Service, no default collection or a locked one fails every call at once, and the caller keeps
// the token in its 0600 file; so no call ever brings up the desktop's "Choose password for new
// keyring" or "Unlock Keyring". Every call is bounded: one that has not answered within
// kCallLimit fails, and from then on the keychain is left alone until the process ends, so that
// a start never asks twice.

#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace quorvel::SecretStore {

// The service name under which every secret of the application is filed.
inline constexpr char kService[] = "Quorvel";
// The longest any one question to the bus or the keychain may take.
inline constexpr std::chrono::milliseconds kCallLimit {3000};

// Keys: "pairing:<service id>" for this computer's own service, "computer:<service id>" for a
// paired computer.
QString pairingKey(const QString &serviceId);
QString computerKey(const QString &serviceId);

// Whether the keychain answers now without asking the person: a Secret Service on the session
// bus whose default collection is there and unlocked, and no call of this run has run out of time
// or been refused by the person.
QCoro::Task<bool> isOpen();

// The secret, or nothing when there is none or the keychain is not open.
QCoro::Task<std::optional<QString>> read(QString key);
// True once the keychain holds the secret; false, and nothing asked, while it is not open.
QCoro::Task<bool> write(QString key, QString secret);
// True when the keychain no longer holds a secret under the key; false while it is not open.
QCoro::Task<bool> remove(QString key);

} // namespace quorvel::SecretStore
