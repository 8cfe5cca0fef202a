/*
 * Turns a shell command into an executable script on disk and starts a terminal on it.
 * openInTerminal prepares the cache folder, has terminalScript build the text, stores it through
 * writePrivately and only then launches, because the terminal is given nothing but the path. A
 * step that fails ends the call with an empty string.
 */
#include "Features/Launcher/Model/OpenInTerminal.h"

#include "Features/Storage/Model/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// Single-quoted for the shell: nothing inside is expanded.
QString quoted(const QString &text)
{
    // Ends the quoted run, adds an escaped quote and opens a new run: it's becomes 'it'\''s'.
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// The text is an argument and not the format, so a % or backslash in it prints as it stands.
QString shown(const QString &text) { return QStringLiteral("printf '%s\\n' ") + quoted(text) + QLatin1Char('\n'); }

// Writes the whole text to a new file made with mode 0700 whatever the umask, then moves it
// into place, so the script is never readable or writable by others, not even for a moment.
bool writePrivately(const QString &path, const QByteArray &bytes)
{
    // A leftover temporary file is removed first, since O_EXCL below refuses a name that exists.
    const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".tmp"));
    ::unlink(temporary.constData());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0)
        return false;
    // open's mode is reduced by the umask; fchmod sets the exact bits.
    bool ok = ::fchmod(fd, 0700) == 0;
    qsizetype written = 0;
    // write may take only part of the bytes, so the loop goes on from the count written; an
    // interrupted call is retried.
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    // close comes first in the expression so the descriptor is released even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    if (!ok)
        ::unlink(temporary.constData());
    return ok;
}

} // namespace

QString terminalScript(const QString &command, const QString &title)
{
    QString titleText = title;
    titleText.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QStringLiteral("#!/bin/sh\n") + QStringLiteral("clear\n") + shown(QStringLiteral("Quorvel: ") + titleText)
           + shown(QStringLiteral("$ ") + command) + QStringLiteral("echo\n") + QStringLiteral("\"${SHELL:-/bin/sh}\" -l -c ") + quoted(command)
           + QStringLiteral("\necho\n") + shown(QStringLiteral("Done. You can close this window and go back to Quorvel."))
           + QStringLiteral("read _ || true\n");
}

QString openInTerminal(const QString &command, const QString &title)
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        return {};
    const QString dir = caches + QStringLiteral("/Quorvel/terminal");
    // The folder is the person's alone, whatever the umask made of it.
    if (!makePrivateFolder(dir))
        return {};
    const QString name = QStringLiteral("quorvel-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toUpper() + QStringLiteral(".command");
    const QString path = dir + QLatin1Char('/') + name;
    if (!writePrivately(path, terminalScript(command, title).toUtf8()))
        return {};
    QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
    if (terminal.isEmpty())
        terminal = QStandardPaths::findExecutable(QStringLiteral("xterm"));
    // The terminal runs detached, so success means it started and says nothing about how the
    // command ends.
    if (terminal.isEmpty() || !QProcess::startDetached(terminal, {QStringLiteral("-e"), path}))
        return {};
    return path;
}

} // namespace quorvel
