#include "Features/Pairing/Model/PairingStore.h"

#include "Protocol/WireCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    try {
        return wire::wireDecoder.decode<PairedDaemon>(QByteArrayView(file.readAll()));
    } catch (const wire::DecodeError &) {
        return std::nullopt;
    }
}

bool writePrivateFile(const QString &path, const QByteArray &data)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The temporary file gets the final mode before the secret is written into it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (file.write(data) != data.size())
        return false;
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool PairingStore::save(const PairedDaemon &daemon) const
{
    return writePrivateFile(url, wire::wireEncoder.encode(daemon));
}

void PairingStore::remove() const { QFile::remove(url); }

} // namespace quorvel
