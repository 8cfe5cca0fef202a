#pragma once

// Folders that hold what only this account may read: tokens, reports, shared pictures.

#include <QDir>
#include <QFile>
#include <QString>

namespace quorvel {

// Makes the folder (and its parents) and leaves it 0700, also when it already existed.
inline bool makePrivateFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace quorvel
