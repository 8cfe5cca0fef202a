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

// Writes the file whole, 0600 before the first byte whatever the umask, and so is the file it
// replaces; the folder is left as it is (one the person chose keeps its own mode).
inline bool writeOwnerOnlyFile(const QString &path, const QByteArray &data)
{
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

// Writes the file whole in a private folder (0700, made when missing), as writeOwnerOnlyFile.
inline bool writePrivateFile(const QString &path, const QByteArray &data)
{
    return makePrivateFolder(QFileInfo(path).absolutePath()) && writeOwnerOnlyFile(path, data);
}

} // namespace quorvel
