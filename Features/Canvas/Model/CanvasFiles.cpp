#include "Features/Canvas/Model/CanvasFiles.h"

#include "Features/System/Model/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::CanvasFiles {

namespace {

bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

bool failErrno(QString *why, int error, const QString &path)
{
    return fail(why, QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(" (") + path + QLatin1Char(')'));
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool copyFile(const QString &from, const QString &to, QString *why)
{
    // An agent's folder may hold a FIFO or a device where a file is expected: only a regular
    // file is opened, and only what it held then is copied.
    const RegularFileOpen opened = openRegularFile(QFileInfo(from).absoluteFilePath());
    if (opened.outcome != RegularFileRead::Outcome::read)
        return fail(why, (opened.outcome == RegularFileRead::Outcome::notRegular ? QStringLiteral("Not a plain file")
                                                                                   : QStringLiteral("Could not read the file"))
                             + QStringLiteral(" (") + from + QLatin1Char(')'));
    QFile source;
    if (!source.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return fail(why, source.errorString() + QStringLiteral(" (") + from + QLatin1Char(')'));
    }
    qint64 left = opened.size;
    QFile target(to);
    // NewOnly opens with O_EXCL: an existing file is never written over.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(why, exists(to) ? QStringLiteral("Something is already at ") + to : target.errorString() + QStringLiteral(" (") + to + QLatin1Char(')'));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = left > 0 ? source.read(buffer, std::min<qint64>(qint64(sizeof buffer), left)) : 0;
        if (n > 0)
            left -= n;
        if (n < 0 || (n > 0 && target.write(buffer, n) != n)) {
            const QString error = n < 0 ? source.errorString() : target.errorString();
            target.close();
            QFile::remove(to);
            return fail(why, error);
        }
        if (n == 0)
            break;
    }
    // On the disk, not only handed to the system, before a move may remove the original; a
    // failing close (a network or full file system may only tell then) counts as well.
    const bool flushed = target.flush();
    if (flushed) {
        target.setPermissions(QFile::permissions(from));
        target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    }
    const bool synced = flushed && ::fsync(target.handle()) == 0;
    const int syncError = errno;
    target.close();
    if (!flushed || !synced || target.error() != QFileDevice::NoError) {
        const QString error = !flushed || target.error() != QFileDevice::NoError ? target.errorString()
                                                                                  : QString::fromLocal8Bit(std::strerror(syncError));
        QFile::remove(to);
        return fail(why, error + QStringLiteral(" (") + to + QLatin1Char(')'));
    }
    return true;
}

// A folder's entries are on the disk once the folder itself is synced.
bool syncFolder(const QString &path, QString *why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failErrno(why, errno, path);
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    if (::close(fd) != 0 && synced)
        return failErrno(why, errno, path);
    return synced || failErrno(why, error, path);
}

bool copyTree(const QString &from, const QString &to, QString *why)
{
    const QFileInfo info(from);
    if (info.isSymLink()) {
        if (!QFile::link(info.symLinkTarget(), to))
            return fail(why, QStringLiteral("Could not make the link ") + to);
        return true;
    }
    if (!info.isDir())
        return copyFile(from, to, why);
    if (::mkdir(QFile::encodeName(to).constData(), 0755) != 0)
        return failErrno(why, errno, to);
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A FIFO, socket or device inside holds no content of its own to carry.
        struct stat st;
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)
            && !S_ISLNK(st.st_mode))
            continue;
        if (!copyTree(entry.filePath(), to + QLatin1Char('/') + entry.fileName(), why))
            return false;
    }
    return syncFolder(to, why);
}

bool removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

bool copy(const QString &from, const QString &to, QString *why)
{
    if (!exists(from))
        return fail(why, QStringLiteral("Nothing is at ") + from);
    if (exists(to))
        return fail(why, QStringLiteral("Something is already at ") + to);
    // The folder that holds the copy is synced too, so its name is on the disk as well.
    if (!copyTree(from, to, why) || !syncFolder(QFileInfo(to).absolutePath(), why)) {
        // Only what this copy made is removed: `to` did not exist before.
        if (exists(to))
            removeTree(to);
        return false;
    }
    return true;
}

bool move(const QString &from, const QString &to, QString *why)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (error == EXDEV) {
        // Another file system: copy, and remove the source only once the copy is whole and
        // synced to the disk.
        if (!copy(from, to, why))
            return false;
        if (!removeTree(from))
            return fail(why, QStringLiteral("The copy was made, but the original could not be removed: ") + from);
        return true;
    }
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system without the no-replace flag.
        struct stat st;
        if (::lstat(source.constData(), &st) != 0)
            return failErrno(why, errno, from);
        if (S_ISDIR(st.st_mode)) {
            // An empty folder made here first holds the name; rename may replace an empty folder.
            if (::mkdir(target.constData(), 0700) != 0)
                return failErrno(why, errno, to);
            if (::rename(source.constData(), target.constData()) != 0) {
                const int e = errno;
                ::rmdir(target.constData());
                return failErrno(why, e, to);
            }
            return true;
        }
        if (::link(source.constData(), target.constData()) != 0)
            return failErrno(why, errno, to);
        ::unlink(source.constData());
        return true;
    }
    return failErrno(why, error, error == EEXIST || error == ENOTEMPTY ? to : from);
}

bool trash(const QString &path, QString *why)
{
    QFile file(path);
    if (!file.moveToTrash())
        return fail(why, QStringLiteral("Could not move ") + path + QStringLiteral(" to the Trash"));
    return true;
}

} // namespace quorvel::CanvasFiles
