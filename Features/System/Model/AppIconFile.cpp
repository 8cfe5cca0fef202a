#include "Features/System/Model/AppIconFile.h"
#include "Features/Storage/Model/PrivateFolder.h"
#include "Features/System/Model/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvel {

namespace {

const QString kPicture = QStringLiteral("icons/hicolor/48x48/apps/quorvel-desktop.png");

QString findAppIconFile()
{
    const QString installed = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../share/") + kPicture);
    if (QFileInfo::exists(installed))
        return QFileInfo(installed).canonicalFilePath();
    // A run from the build folder: the built-in picture, copied once where the server can read it.
    QFile builtIn(QStringLiteral(":/AppIcon/hicolor/48x48/apps/quorvel-desktop.png"));
    if (!builtIn.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = builtIn.readAll();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/icons");
    const QString path = folder + QStringLiteral("/quorvel-desktop.png");
    // Only a regular file of the picture's size is compared; anything else under the name is
    // replaced, privately as every file the application keeps.
    const RegularFileRead existing = readRegularFile(QFileInfo(path).absoluteFilePath(), bytes.size());
    if (existing.outcome == RegularFileRead::Outcome::read && existing.data == bytes && makePrivateFolder(folder)
        && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return path;
    if (!writePrivateFile(path, bytes))
        return {};
    return path;
}

} // namespace

QString appIconFile()
{
    static const QString file = findAppIconFile();
    return file;
}

} // namespace quorvel
