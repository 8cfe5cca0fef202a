#pragma once

// The keychain of this desktop: the Secret Service, reached through QtKeychain (which loads
// libsecret at run time). Pairing tokens live there when a service answers; the files that
// would otherwise hold them (pairing.json, computers.json) then keep the records without
// them. Every call is one short job; a desktop with no Secret Service, or one whose
// collection is locked, fails the call, and the caller keeps the token in its 0600 file.

#include <QString>

#include <QCoroTask>

#include <optional>

namespace quorvel::SecretStore {

// The service name under which every secret of the application is filed.
inline constexpr char kService[] = "Quorvel";

// Keys: "pairing:<service id>" for this computer's own service, "computer:<service id>" for a
// paired computer.
QString pairingKey(const QString &serviceId);
QString computerKey(const QString &serviceId);

// The secret, or nothing when there is none or no keychain answers.
QCoro::Task<std::optional<QString>> read(QString key);
// True once the keychain holds the secret.
QCoro::Task<bool> write(QString key, QString secret);
// True when the keychain no longer holds a secret under the key.
QCoro::Task<bool> remove(QString key);

} // namespace quorvel::SecretStore
