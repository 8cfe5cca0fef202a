#include "Features/System/Model/SettingsStore.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStandardPaths>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

QString standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvel/Quorvel.conf");
}

} // namespace

SettingsStore *SettingsStore::standard()
{
    static SettingsStore *store = [] {
        auto *made = new SettingsStore(standardPath());
        // The store is never destroyed, so what the last turns of the loop wrote (a tool
        // window's frame as quitting closes it) would otherwise stay unwritten.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made, &SettingsStore::sync);
        return made;
    }();
    return store;
}

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The settings hold the prompt history: the file is this user's alone, 0600 in a 0700
// folder, made so before the first write, whatever the umask. QSettings writes through a
// save file, which takes the mode of the file it replaces.
const QString &madePrivate(const QString &path)
{
    if (path.isEmpty() || !makePrivateFolder(QFileInfo(path).absolutePath()))
        return path;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    return path;
}

} // namespace

SettingsStore::SettingsStore(const QString &path, QObject *parent)
    : QObject(parent), m_path(path), m_settings(madePrivate(path), QSettings::IniFormat)
{
}

bool SettingsStore::contains(const QString &key) const { return m_settings.contains(key); }

QVariant SettingsStore::value(const QString &key, const QVariant &fallback) const
{
    return m_settings.value(key, fallback);
}

bool SettingsStore::boolValue(const QString &key, bool fallback) const
{
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return fallback;
    // The INI file keeps every value as text; only the words a Bool is written as count.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = v.toString();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

std::optional<QStringList> SettingsStore::stringList(const QString &key) const
{
    const QVariant v = m_settings.value(key);
    if (!v.isValid())
        return std::nullopt;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    // The file writes a list of one text as that text alone.
    if (v.typeId() == QMetaType::QString)
        return QStringList {v.toString()};
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList out;
        for (const QVariant &item : v.toList()) {
            if (item.typeId() != QMetaType::QString)
                return std::nullopt;
            out.append(item.toString());
        }
        return out;
    }
    return std::nullopt;
}

std::optional<double> SettingsStore::numberValue(const QString &key) const
{
    const QVariant v = m_settings.value(key);
    bool ok = false;
    double number = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = v.toDouble(&ok);
        break;
    case QMetaType::QString:
        // The file's own spelling of a number, nothing around it.
        number = QLocale::c().toDouble(v.toString(), &ok);
        break;
    default:
        break;
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

void SettingsStore::setValue(const QString &key, const QVariant &value)
{
    m_settings.setValue(key, value);
    emit valueChanged(key);
}

void SettingsStore::remove(const QString &key)
{
    m_settings.remove(key);
    emit valueChanged(key);
}

QStringList SettingsStore::keys() const { return m_settings.allKeys(); }

void SettingsStore::sync()
{
    m_settings.sync();
    QFile::setPermissions(m_path, kOwnerOnly);
}

} // namespace quorvel
