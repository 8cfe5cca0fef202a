#include "Features/System/Model/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

RegularFileRead readRegularFile(const QString &path, qint64 maxBytes)
{
    using Outcome = RegularFileRead::Outcome;
    RegularFileRead out;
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
    if (before.st_size > maxBytes) {
        out.outcome = Outcome::tooLarge;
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
    // One byte past the limit tells a file that grew since it was looked at.
    QByteArray data;
    data.resize(qsizetype(maxBytes) + 1);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            out.outcome = Outcome::unreadable;
            return out;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > maxBytes) {
        out.outcome = Outcome::tooLarge;
        return out;
    }
    data.resize(got);
    out.outcome = Outcome::read;
    out.data = std::move(data);
    return out;
}

} // namespace quorvel
