#include "Features/Pairing/Model/ComputerStore.h"

#include "Features/Pairing/Model/PairingStore.h"
#include "Protocol/WireCoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace quorvel {

namespace {

constexpr std::array<std::pair<ComputerTile::Ink, const char *>, 6> kInks {{
    {ComputerTile::Ink::teal, "teal"},
    {ComputerTile::Ink::clay, "clay"},
    {ComputerTile::Ink::violet, "violet"},
    {ComputerTile::Ink::sand, "sand"},
    {ComputerTile::Ink::rose, "rose"},
    {ComputerTile::Ink::slate, "slate"},
}};

std::optional<ComputerTile::Ink> inkNamed(const QString &name)
{
    for (const auto &[ink, raw] : kInks)
        if (name == QLatin1String(raw))
            return ink;
    return std::nullopt;
}

QString inkName(ComputerTile::Ink ink)
{
    for (const auto &[value, raw] : kInks)
        if (value == ink)
            return QString::fromLatin1(raw);
    return QStringLiteral("teal");
}

} // namespace

std::vector<RemoteComputer> ComputerStore::load() const
{
    QFile file(url);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    std::vector<RemoteComputer> out;
    for (const QJsonValue &value : doc.array()) {
        const QJsonObject object = value.toObject();
        const auto ink = inkNamed(object.value(QLatin1String("ink")).toString());
        if (!object.value(QLatin1String("daemon")).isObject() || !ink)
            continue;
        RemoteComputer computer;
        try {
            computer.daemon = wire::wireDecoder.decode<PairedDaemon>(object.value(QLatin1String("daemon")));
        } catch (const wire::DecodeError &) {
            continue;
        }
        computer.ink = *ink;
        const QJsonValue nickname = object.value(QLatin1String("nickname"));
        if (nickname.isString())
            computer.nickname = nickname.toString();
        out.push_back(std::move(computer));
    }
    return out;
}

void ComputerStore::save(const std::vector<RemoteComputer> &computers) const
{
    if (computers.empty()) {
        QFile::remove(url);
        return;
    }
    QJsonArray array;
    for (const RemoteComputer &computer : computers) {
        QJsonObject object;
        object.insert(QLatin1String("daemon"), QJsonDocument::fromJson(wire::wireEncoder.encode(computer.daemon)).object());
        object.insert(QLatin1String("ink"), inkName(computer.ink));
        if (computer.nickname)
            object.insert(QLatin1String("nickname"), *computer.nickname);
        array.append(object);
    }
    writePrivateFile(url, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace quorvel
