#include "Features/System/Model/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

RegularFileOpen openRegularFile(const QString &path)
{
    using Outcome = RegularFileRead::Outcome;
    RegularFileOpen out;
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return out;
    const QByteArray native = QFile::encodeName(path);
    // Looked at before anything is opened: opening a FIFO waits for a writer, and opening a
    // device may act on it.
    struct stat before {};
    if (::stat(native.constData(), &before) != 0)
        return out;
    if (!S_ISREG(before.st_mode)) {
        out.outcome = Outcome::notRegular;
        return out;
    }
    // Non-blocking, so a FIFO put in the file's place meanwhile cannot hold the read; the
    // open file must still be the regular file looked at.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.outcome = Outcome::unreadable;
        return out;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev
        || opened.st_ino != before.st_ino) {
        ::close(fd);
        out.outcome = Outcome::notRegular;
        return out;
    }
    out.outcome = Outcome::read;
    out.fd = fd;
    out.size = opened.st_size;
    return out;
}

namespace {

// The file whole, up to `limit` (one byte more is asked for, to tell a file that grew past
// the limit since it was looked at), or only its first `limit` bytes.
RegularFileRead readOpened(const QString &path, qint64 limit, bool whole)
{
    using Outcome = RegularFileRead::Outcome;
    RegularFileRead out;
    const RegularFileOpen file = openRegularFile(path);
    if (file.outcome != Outcome::read) {
        out.outcome = file.outcome;
        return out;
    }
    if (whole && file.size > limit) {
        ::close(file.fd);
        out.outcome = Outcome::tooLarge;
        return out;
    }
    QByteArray data;
    data.resize(qsizetype(whole ? limit + 1 : std::min(limit, file.size)));
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(file.fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(file.fd);
            out.outcome = Outcome::unreadable;
            return out;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(file.fd);
    if (whole && got > limit) {
        out.outcome = Outcome::tooLarge;
        return out;
    }
    data.resize(got);
    out.outcome = Outcome::read;
    out.data = std::move(data);
    return out;
}

} // namespace

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    return readOpened(path, maxBytes, true);
}

RegularFileRead readRegularFileHead(const QString &path, qint64 bytes)
{
    return readOpened(path, bytes, false);
}

} // namespace quorvel
