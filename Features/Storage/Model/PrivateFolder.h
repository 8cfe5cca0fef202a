#pragma once

// Folders that hold what only this account may read: tokens, reports, shared pictures.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace quorvel {

// Makes the folder (and its parents) and leaves it 0700, also when it already existed.
inline bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Writes the file whole in a private folder (0700, made when missing); the temporary file is
// 0600 before the first byte, whatever the umask, and so is the file it replaces.
inline bool writePrivateFile(const QString &path, const QByteArray &data)
{
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    if (file.write(data) != data.size())
        return false;
    if (!file.commit())
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace quorvel
