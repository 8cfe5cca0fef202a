/*
 * Keeps one pairing record in a JSON file, with its token in the keychain whenever the keychain
 * accepts it. Loading the file alone may give a record with an empty token; a second, asynchronous
 * form fetches the token by the record's id. Saving runs in the background and is counted, so
 * callers can tell when writes are still under way.
 */
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include "Connection/SecretStore.h"
#include "Protocol/WireCoding.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>

namespace quorvel {

QString PairingStore::applicationFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Quorvel");
}

QString PairingStore::defaultUrl() { return applicationFolder() + QStringLiteral("/pairing.json"); }

std::optional<PairedDaemon> PairingStore::load() const
{
    QFile file(url);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // An empty object, which is also what malformed JSON gives, gets no token added and goes to
    // the decoder as it is.
    if (!object.isEmpty() && !object.contains(QLatin1String("token")))
        object.insert(QLatin1String("token"), QString());
    try {
        return wire::wireDecoder.decode<PairedDaemon>(QJsonValue(object));
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

// A token still in the file is used without asking the keychain. If neither place has one, the
// result is nothing rather than a record with an empty token.
QCoro::Task<std::optional<PairedDaemon>> PairingStore::loadWithToken() const
{
    auto record = load();
    if (!record || !record->token.isEmpty())
        co_return record;
    const auto token = co_await SecretStore::read(SecretStore::pairingKey(record->id));
    if (!token || token->isEmpty())
        co_return std::nullopt;
    record->token = *token;
    co_return record;
}

namespace {

int g_pendingSaves = 0;

QCoro::Task<> savePairing(QString url, PairedDaemon daemon)
{
    ++g_pendingSaves;
    // The guard lowers the count on every way out, including an exception; otherwise
    // pendingSaves() would never return to zero.
    const auto done = qScopeGuard([] { --g_pendingSaves; });
    QJsonObject object = QJsonDocument::fromJson(wire::wireEncoder.encode(daemon)).object();
    // The token leaves the file's copy only after the keychain has taken it, so a refused write
    // keeps it in the file.
    if (co_await SecretStore::write(SecretStore::pairingKey(daemon.id), daemon.token))
        object.remove(QLatin1String("token"));
    writePrivateFile(url, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

void PairingStore::save(const PairedDaemon &daemon) const { savePairing(url, daemon); }

int PairingStore::pendingSaves() { return g_pendingSaves; }

void PairingStore::remove() const
{
    // The record is read before the file is deleted, because its id names the keychain entry.
    if (const auto record = load())
        SecretStore::remove(SecretStore::pairingKey(record->id));
    QFile::remove(url);
}

} // namespace quorvel
