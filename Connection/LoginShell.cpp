/*
 * Obtains the environment that the user's login shell builds by running that shell with a command
 * that prints it between two markers. captureShellEnvironment collects the raw output and
 * parseShellEnvironment cuts the variables out of it. When either step gives nothing,
 * loginShellEnvironment falls back to the process's own environment with extra folders in its
 * PATH. searchPath then resolves a program name against whichever environment it is handed.
 */
#include <pwd.h>
#include <unistd.h>
#include "Connection/LoginShell.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace quorvel::loginshell {

QStringList shellArguments()
{
    // With -l the shell reads its login profile and with -i its interactive startup files; either
    // may extend PATH.
    return {QStringLiteral("-l"), QStringLiteral("-i"), QStringLiteral("-c"), QString(kCommand)};
}

Environment processEnvironment()
{
    Environment out;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : env.keys())
        out.insert(name, env.value(name));
    return out;
}

QString shellFor(const Environment &environment)
{
    const QString shell = environment.value(QStringLiteral("SHELL"));
    if (shell.startsWith(QLatin1Char('/')))
        return shell;
    // On Linux the account database names the login shell when SHELL does not.
    if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_shell && entry->pw_shell[0] == '/')
        return QString::fromLocal8Bit(entry->pw_shell);
    return QString(kDefaultShell);
}

QCoro::Task<std::optional<QByteArray>> captureShellEnvironment(QString shell, std::chrono::milliseconds limit)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(shell);
    process->setArguments(shellArguments());
    // A startup file that reads input gets end of file at once instead of waiting for the time
    // limit.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A session of its own: no controlling terminal, so an interactive shell's job control
    // cannot stop it, and the whole group can be ended together when it hangs.
    process->setChildProcessModifier([] { ::setsid(); });

    process->start(QIODevice::ReadOnly);
    // Launching reports back through the event loop: running, or not running after a failure.
    while (process->state() == QProcess::Starting)
        co_await qCoro(process.get(), &QProcess::stateChanged);
    if (process->state() != QProcess::Running)
        co_return std::nullopt;

    // Read while the shell runs, because processId() gives 0 once it has ended; the timer's
    // handler keeps this copy.
    const qint64 pid = process->processId();

    // An interactive shell ignores SIGTERM, and what its profile started may hold on to the
    // pipe, so the whole session group is killed when the limit is reached.
    QTimer stopTimer;
    stopTimer.setSingleShot(true);
    QObject::connect(&stopTimer, &QTimer::timeout, process.get(), [pid] {
        // kill() with 0 would signal this application's own process group.
        if (pid <= 0)
            return;
        // Only a group of the shell's own: never this application's.
        if (::getpgid(pid_t(pid)) == pid_t(pid))
            ::kill(-pid_t(pid), SIGKILL);
        else
            ::kill(pid_t(pid), SIGKILL);
    });
    stopTimer.start(limit);

    // The finished signal comes once, so it is awaited only while the process has not ended.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get(), &QProcess::finished);

    stopTimer.stop();
    // Output cut short by the kill is returned too; parseShellEnvironment rejects it if the second
    // marker is absent.
    co_return process->readAllStandardOutput();
}

std::optional<Environment> parseShellEnvironment(const QByteArray &output)
{
    const QString text = QString::fromUtf8(output);
    const QStringList pieces = text.split(kMarker);
    // Two markers make three pieces. What the profile printed before the first marker lands in
    // piece 0, the variables in piece 1.
    if (pieces.size() < 3)
        return std::nullopt;

    Environment env;
    const QStringList variables = pieces.at(1).split(QChar(u'\0'), Qt::SkipEmptyParts);
    for (const QString &piece : variables) {
        // Only the first equals sign separates: A=b=c gives the name A and the value b=c.
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        env.insert(piece.left(eq), piece.mid(eq + 1));
    }
    if (!env.contains(QStringLiteral("PATH")))
        return std::nullopt;
    return env;
}

Environment fallbackEnvironment(Environment environment, const QString &home)
{
    const auto it = environment.constFind(QStringLiteral("PATH"));
    // The default path stands in only for an unset PATH; one that is set but empty stays empty and
    // ends up holding just the extra folders.
    const QString path = it != environment.constEnd() ? *it : QString(kDefaultSearchPath);
    const QStringList pieces = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);

    const QStringList extras {QStringLiteral("/opt/homebrew/bin"), QStringLiteral("/usr/local/bin"),
                              home + QStringLiteral("/.local/bin")};
    QStringList out;
    // A folder already listed keeps its place. With home /home/u, /usr/local/bin:/usr/bin becomes
    // /opt/homebrew/bin:/home/u/.local/bin:/usr/local/bin:/usr/bin.
    for (const QString &extra : extras)
        if (!pieces.contains(extra))
            out.append(extra);
    out.append(pieces);
    environment.insert(QStringLiteral("PATH"), out.join(QLatin1Char(':')));
    return environment;
}

QCoro::Task<Environment> loginShellEnvironment()
{
    const Environment own = processEnvironment();
    const QString home = QDir::homePath();
    const std::optional<QByteArray> output = co_await captureShellEnvironment(shellFor(own));
    if (output) {
        if (auto env = parseShellEnvironment(*output))
            co_return *env;
    }
    co_return fallbackEnvironment(own, home);
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    // Directories usually carry the execute permission as well, so isFile() is needed to rule them
    // out.
    return info.isFile() && info.isExecutable();
}

std::optional<QString> searchPath(const QString &program, const Environment &environment,
                                  const ExecutableCheck &isExecutable)
{
    const QStringList pieces = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : pieces) {
        // A relative entry such as . would make the result depend on the current directory.
        if (!folder.startsWith(QLatin1Char('/')))
            continue;
        const QString candidate = folder + QLatin1Char('/') + program;
        if (isExecutable(candidate))
            return candidate;
    }
    return std::nullopt;
}

} // namespace quorvel::loginshell
