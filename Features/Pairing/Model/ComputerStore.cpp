#include "Features/Pairing/Model/ComputerStore.h"

#include "Features/Pairing/Model/PairingStore.h"
#include "Protocol/WireCoding.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {

using namespace Qt::StringLiterals;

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
    try {
        computer.daemon = wire::wireDecoder.decode<PairedDaemon>(object.value("daemon"_L1));
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
    computer.ink = *ink;
    if (nickname.isString())
        computer.nickname = nickname.toString();
    return computer;
}

QJsonObject ComputerStore::encodeEntry(const RemoteComputer &computer)
{
    QJsonObject object;
    object.insert("daemon"_L1, QJsonDocument::fromJson(wire::wireEncoder.encode(computer.daemon)).object());
    object.insert("ink"_L1, ComputerTile::rawName(computer.ink));
    if (computer.nickname)
        object.insert("nickname"_L1, *computer.nickname);
    return object;
}

namespace {

// A free name beside the file for a copy that must not be lost.
QString asideName(const QString &url)
{
    const QString base = url + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss");
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

} // namespace

std::vector<RemoteComputer> ComputerStore::load()
{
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
        holdsUnreadable = !QFile::rename(url, asideName(url));
        return {};
    }
    std::vector<RemoteComputer> out;
    for (const QJsonValue &value : *array) {
        if (auto computer = decodeEntry(value))
            out.push_back(std::move(*computer));
        else
            kept.push_back(value);
    }
    return out;
}

bool ComputerStore::save(const std::vector<RemoteComputer> &computers) const
{
    if (holdsUnreadable)
        return false;
    if (computers.empty() && kept.empty()) {
        QFile::remove(url);
        return true;
    }
    QJsonArray array;
    for (const RemoteComputer &computer : computers)
        array.append(encodeEntry(computer));
    for (const QJsonValue &value : kept)
        array.append(value);
    return writePrivateFile(url, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool RelayUpgrades::shouldTry(const QString &id, const QDateTime &at)
{
    if (const auto it = lastTried.find(id); it != lastTried.end() && at < it->second.addSecs(kMinimumGapSeconds))
        return false;
    lastTried[id] = at;
    return true;
}

} // namespace quorvel
