#include "Features/System/Model/AppIconFile.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    makePrivateFolder(folder);
    const QString path = folder + QStringLiteral("/quorvel-desktop.png");
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return path;
    QSaveFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() || !copy.commit())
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
