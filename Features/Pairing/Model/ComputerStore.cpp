/*
 * Turns the list of paired computers into a JSON file and back, splitting each record between that
 * file and the keychain, which takes the token when it can. Loading sorts the entries into decoded
 * records and raw ones kept for rewriting, and notes which records came without a token. Saving
 * runs as a coroutine that shares one Secrets object with its overlapping runs, so a later save
 * can overrule an earlier one still waiting for the keychain. Load before saving: a save writes
 * back the raw entries that the last load set aside. A small rate limit for relay upgrades follows
 * at the end.
 */
#include "Features/Pairing/Model/ComputerStore.h"

#include "Connection/SecretStore.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/Storage/Model/PrivateFolder.h"
#include "Protocol/WireCoding.h"

#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

using namespace Qt::StringLiterals;

// A value that is no object turns into an empty one here and fails the daemon check. A missing or
// null nickname is accepted, but one of another type, such as a number, rejects the whole entry,
// which load() then keeps raw.
std::optional<RemoteComputer> ComputerStore::decodeEntry(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const auto ink = ComputerTile::inkNamed(object.value("ink"_L1).toString());
    if (!object.value("daemon"_L1).isObject() || !ink)
        return std::nullopt;
    const QJsonValue nickname = object.value("nickname"_L1);
    if (!nickname.isUndefined() && !nickname.isNull() && !nickname.isString())
        return std::nullopt;
    RemoteComputer computer;
    QJsonObject daemon = object.value("daemon"_L1).toObject();
    // The token is in the keychain.
    if (!daemon.contains("token"_L1))
        daemon.insert("token"_L1, QString());
    try {
        computer.daemon = wire::wireDecoder.decode<PairedDaemon>(QJsonValue(daemon));
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
    computer.ink = *ink;
    if (nickname.isString())
        computer.nickname = nickname.toString();
    return computer;
}

// The daemon is encoded to bytes and parsed again to get an object from which the token can be
// removed. Without a nickname the key is left out, which decodeEntry() reads back as no nickname.
QJsonObject ComputerStore::encodeEntry(const RemoteComputer &computer, bool withToken)
{
    QJsonObject object;
    QJsonObject daemon = QJsonDocument::fromJson(wire::wireEncoder.encode(computer.daemon)).object();
    if (!withToken)
        daemon.remove("token"_L1);
    object.insert("daemon"_L1, daemon);
    object.insert("ink"_L1, ComputerTile::rawName(computer.ink));
    if (computer.nickname)
        object.insert("nickname"_L1, *computer.nickname);
    return object;
}

namespace {

// A free name beside the file for a copy that must not be lost.
QString asideName(const QString &url)
{
    // The time has a resolution of one second, so a second copy within the same second gets "-2"
    // appended, the next "-3".
    const QString base = url + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

} // namespace

std::vector<RemoteComputer> ComputerStore::load()
{
    // Both are reset first, so that loading twice does not double the kept entries.
    kept.clear();
    holdsUnreadable = false;
    if (!QFileInfo::exists(url))
        return {};
    QFile file(url);
    std::optional<QJsonArray> array;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError && doc.isArray())
            array = doc.array();
        file.close();
    }
    if (!array) {
        // Only a failed rename sets the flag, and save() then writes nothing. After a successful
        // rename the path is free for a new file.
        holdsUnreadable = !QFile::rename(url, asideName(url));
        return {};
    }
    std::vector<RemoteComputer> out;
    for (const QJsonValue &value : *array) {
        if (auto computer = decodeEntry(value)) {
            if (computer->daemon.token.isEmpty())
                secrets->elsewhere.insert(computer->daemon.id);
            out.push_back(std::move(*computer));
        } else {
            kept.push_back(value);
        }
    }
    return out;
}

namespace {

// The arguments are taken by value because the coroutine goes on after save() has returned, and
// the store may be gone by then.
QCoro::Task<> saveComputers(QString url, std::vector<QJsonValue> kept, std::vector<RemoteComputer> computers,
                            std::shared_ptr<ComputerStore::Secrets> secrets)
{
    // If save 1 waits for the keychain while save 2 starts, the shared number becomes 2, and save
    // 1 leaves at the comparison below without touching the file.
    const quint64 generation = ++secrets->generation;
    std::set<QString> inKeychain;
    for (const RemoteComputer &c : computers) {
        const QString &id = c.daemon.id;
        if (c.daemon.token.isEmpty()) {
            // Its token could not be read: the record stays as it was, pointing at the keychain.
            if (secrets->elsewhere.count(id))
                inKeychain.insert(id);
            continue;
        }
        // A token equal to the one held needs no keychain write, so an unchanged list reaches the
        // file without a wait.
        if (const auto it = secrets->held.find(id); it != secrets->held.end() && it->second == c.daemon.token) {
            inKeychain.insert(id);
            continue;
        }
        if (!secrets->useKeychain)
            continue;
        if (co_await SecretStore::write(SecretStore::computerKey(id), c.daemon.token)) {
            secrets->held[id] = c.daemon.token;
            inKeychain.insert(id);
        }
    }
    // A newer save writes the file.
    if (generation != secrets->generation)
        co_return;
    // A save can still be removing tokens when a newer one finishes. With 2 already settled, the
    // end of save 1 keeps 2 instead of falling back to 1.
    const auto settle = qScopeGuard([&] { secrets->settled = std::max(secrets->settled, generation); });
    if (computers.empty() && kept.empty()) {
        QFile::remove(url);
    } else {
        QJsonArray array;
        for (const RemoteComputer &computer : computers)
            array.append(ComputerStore::encodeEntry(computer, !inKeychain.count(computer.daemon.id)));
        for (const QJsonValue &value : kept)
            array.append(value);
        // When the write fails, the keychain is left as it is, since the old file may still list
        // computers whose tokens are only there.
        if (!writePrivateFile(url, QJsonDocument(array).toJson(QJsonDocument::Compact)))
            co_return;
    }
    // Tokens of computers no longer listed leave the keychain, once the file no longer needs them.
    std::vector<QString> gone;
    // The ids are gathered first, because erasing from the map inside this loop would invalidate
    // its iterator.
    for (const auto &[id, token] : secrets->held) {
        bool listed = false;
        for (const RemoteComputer &c : computers)
            listed = listed || c.daemon.id == id;
        if (!listed)
            gone.push_back(id);
    }
    for (const QString &id : gone) {
        secrets->held.erase(id);
        secrets->elsewhere.erase(id);
        co_await SecretStore::remove(SecretStore::computerKey(id));
    }
}

} // namespace

void ComputerStore::save(const std::vector<RemoteComputer> &computers) const
{
    if (holdsUnreadable)
        return;
    saveComputers(url, kept, computers, secrets);
}

// The shared pointer is copied before the wait, so the result can be noted even if the store is
// gone. Once noted as held, the token is not written to the keychain again by the next save. A
// missing or empty answer changes nothing.
QCoro::Task<std::optional<QString>> ComputerStore::readToken(QString id) const
{
    const auto shared = secrets;
    auto token = co_await SecretStore::read(SecretStore::computerKey(id));
    if (token && !token->isEmpty()) {
        shared->held[id] = *token;
        shared->elsewhere.erase(id);
        co_return token;
    }
    co_return std::nullopt;
}

// A refusal leaves the noted time alone, so frequent calls do not extend the gap. After a try at
// 12:00:00, a call at 12:00:59 is refused and one at 12:01:00 passes.
bool RelayUpgrades::shouldTry(const QString &id, const QDateTime &at)
{
    if (const auto it = lastTried.find(id); it != lastTried.end() && at < it->second.addSecs(kMinimumGapSeconds))
        return false;
    lastTried[id] = at;
    return true;
}

} // namespace quorvel
