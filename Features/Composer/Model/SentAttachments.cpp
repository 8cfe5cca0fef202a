#include "Features/Composer/Model/SentAttachments.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::SentAttachments {

namespace {

QString lastComponent(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.section(QLatin1Char('/'), -1);
}

} // namespace

std::vector<Chip> chips(const SentPrompt &p)
{
    std::vector<Chip> out;
    if (p.canvas)
        out.push_back({Chip::Kind::canvas, 0, p.canvasName.value_or(QStringLiteral("Canvas")), 0});
    if (p.annotations)
        out.push_back({Chip::Kind::annotations, 0, QString(), *p.annotations});
    if (p.shareComments)
        out.push_back({Chip::Kind::shareComments, 0, p.shareComments->name, p.shareComments->count});
    for (int i = 0; i < int(p.elements.size()); ++i)
        out.push_back({Chip::Kind::element, i, p.elements[size_t(i)].name, 0});
    for (int i = 0; i < int(p.quotes.size()); ++i)
        out.push_back({Chip::Kind::quote, i, QString(), 0});
    return out;
}

QString imageLabel(const QString &path)
{
    return QStringLiteral("Attached image ") + lastComponent(path);
}

QString fileLabel(const QString &path)
{
    return QStringLiteral("Attached file ") + lastComponent(path);
}

std::vector<DetailRow> elementDetailRows(const QString &block)
{
    std::vector<DetailRow> out;
    for (const QString &line : block.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('<')) || line.startsWith(QLatin1String("screenshot:")))
            continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        QString value = line.mid(colon + 1);
        qsizetype a = 0;
        qsizetype b = value.size();
        while (a < b && (value[a] == QLatin1Char(' ') || value[a] == QLatin1Char('\t')))
            ++a;
        while (b > a && (value[b - 1] == QLatin1Char(' ') || value[b - 1] == QLatin1Char('\t')))
            --b;
        out.push_back({line.left(colon), value.mid(a, b - a)});
    }
    return out;
}

SentFileRead readSentFile(const QString &path, qint64 maxBytes)
{
    using Outcome = SentFileRead::Outcome;
    SentFileRead out;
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

} // namespace quorvel::SentAttachments
