#include "Terminals.h"

#include "Protocol/WireCoding.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace quorvel::standin {

namespace {

constexpr qsizetype kReplayBytes = 128 * 1024;
constexpr qsizetype kReadBytes = 64 * 1024;
constexpr qsizetype kFileChunk = 4096;

QString text(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

int clampSize(const QJsonValue &v, int fallback)
{
    const int n = v.toInt(fallback);
    return std::clamp(n, 1, 1000);
}

} // namespace

Terminals::Terminals(Hooks hooks, std::map<QString, QJsonObject> scripts, QString stateDir, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_scripts(std::move(scripts)), m_stateDir(std::move(stateDir))
{
}

Terminals::~Terminals()
{
    while (!m_shells.empty())
        closeShell(m_shells.begin()->first, true);
}

bool Terminals::answer(const void *client, const Send &send, const QString &type, const QJsonObject &frame)
{
    if (!type.startsWith(QLatin1String("term.")))
        return false;
    const QString id = text(frame, "sessionId");
    const QJsonObject *session = m_hooks.session(id);
    auto closed = [&](const QString &reason) {
        send(QJsonObject {{QStringLiteral("type"), QStringLiteral("term.closed")}, {QStringLiteral("sessionId"), id},
                          {QStringLiteral("reason"), reason}});
    };
    if (type == QLatin1String("term.open")) {
        if (!m_hooks.offered() || !session) {
            closed(session ? QStringLiteral("unsupported") : QStringLiteral("unknown_session"));
            return true;
        }
        if (session->value(QLatin1String("status")).toString() == QLatin1String("gone")) {
            closed(QStringLiteral("ended"));
            return true;
        }
        // One stream per client and session: a second open restarts it.
        for (auto it = m_streams.lower_bound(id); it != m_streams.end() && it->first == id;)
            it = it->second.client == client ? m_streams.erase(it) : std::next(it);
        m_streams.insert({id, Stream {client, send}});
        const int cols = clampSize(frame.value(QLatin1String("cols")), 80);
        const int rows = clampSize(frame.value(QLatin1String("rows")), 24);
        if (text(*session, "agent") == QLatin1String("shell")) {
            auto found = m_shells.find(id);
            if (found == m_shells.end()) {
                if (!startShell(id, cols, rows)) {
                    closed(QStringLiteral("spawn_failed"));
                    return true;
                }
                found = m_shells.find(id);
            } else {
                struct winsize size {};
                size.ws_col = ushort(cols);
                size.ws_row = ushort(rows);
                ::ioctl(found->second->fd, TIOCSWINSZ, &size);
            }
            output(id, found->second->replay, true, client);
            return true;
        }
        if (m_hooks.resized)
            m_hooks.resized(id, cols, rows);
        if (const QByteArray drawn = m_hooks.agentScreen ? m_hooks.agentScreen(id) : QByteArray(); !drawn.isEmpty()) {
            output(id, drawn, true, client);
            return true;
        }
        const QJsonObject script = m_scripts.count(id) ? m_scripts.at(id) : QJsonObject();
        if (const QString path = text(script, "file"); !path.isEmpty()) {
            QFile file(path);
            QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            output(id, bytes.left(kFileChunk), true, client);
            streamFile(id, client, bytes.mid(kFileChunk));
            return true;
        }
        // Without a byte file the terminal shows the scripted screen.
        const QStringList screen = m_hooks.screen(id);
        output(id, screen.join(QStringLiteral("\r\n")).toUtf8(), true, client);
        return true;
    }
    if (type == QLatin1String("term.input")) {
        const auto bytes = QByteArray::fromBase64Encoding(text(frame, "data").toLatin1());
        if (!bytes)
            return true;
        if (!typeIntoShell(id, *bytes) && m_hooks.typed)
            m_hooks.typed(id, *bytes);
        return true;
    }
    if (type == QLatin1String("term.resize")) {
        if (auto found = m_shells.find(id); found != m_shells.end()) {
            struct winsize size {};
            size.ws_col = ushort(clampSize(frame.value(QLatin1String("cols")), 80));
            size.ws_row = ushort(clampSize(frame.value(QLatin1String("rows")), 24));
            ::ioctl(found->second->fd, TIOCSWINSZ, &size);
        } else if (m_hooks.resized) {
            m_hooks.resized(id, clampSize(frame.value(QLatin1String("cols")), 80), clampSize(frame.value(QLatin1String("rows")), 24));
        }
        return true;
    }
    if (type == QLatin1String("term.close")) {
        for (auto it = m_streams.lower_bound(id); it != m_streams.end() && it->first == id;)
            it = it->second.client == client ? m_streams.erase(it) : std::next(it);
        return true;
    }
    return false;
}

void Terminals::forgetClient(const void *client)
{
    for (auto it = m_streams.begin(); it != m_streams.end();)
        it = it->second.client == client ? m_streams.erase(it) : std::next(it);
}

void Terminals::endSession(const QString &sessionId)
{
    closeShell(sessionId, true);
    m_streams.erase(sessionId);
}

void Terminals::redraw(const QString &sessionId)
{
    if (const QByteArray drawn = m_hooks.agentScreen ? m_hooks.agentScreen(sessionId) : QByteArray(); !drawn.isEmpty())
        output(sessionId, drawn, true);
}

bool Terminals::typeIntoShell(const QString &sessionId, const QByteArray &bytes)
{
    auto found = m_shells.find(sessionId);
    if (found == m_shells.end())
        return false;
    found->second->pending += bytes;
    writeShell(sessionId);
    return true;
}

bool Terminals::makeHome()
{
    if (m_stateDir.isEmpty()) {
        m_temporaryHome = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quorvel-standin-home-XXXXXX"));
        if (!m_temporaryHome->isValid())
            return false;
        m_home = m_temporaryHome->path();
        return true;
    }
    // Thrown away at the first shell of each run, whatever an earlier run left in it.
    QDir home(QDir(m_stateDir).absoluteFilePath(QStringLiteral("shell-home")));
    if (home.exists() && !home.removeRecursively())
        return false;
    if (!home.mkpath(QStringLiteral(".")))
        return false;
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_home = home.path();
    return true;
}

bool Terminals::startShell(const QString &sessionId, int cols, int rows)
{
    if (m_home.isEmpty() && !makeHome())
        return false;
    const QJsonObject *session = m_hooks.session(sessionId);
    QString cwd = session ? text(*session, "cwd") : QString();
    if (cwd.startsWith(QLatin1Char('~')))
        cwd = m_home + cwd.mid(1);
    if (cwd.isEmpty() || !QDir(cwd).exists())
        cwd = m_home;
    const QByteArray home = QFile::encodeName(m_home);
    const QByteArray folder = QFile::encodeName(cwd);

    struct winsize size {};
    size.ws_col = ushort(cols);
    size.ws_row = ushort(rows);
    int fd = -1;
    const pid_t pid = ::forkpty(&fd, nullptr, nullptr, &size);
    if (pid < 0)
        return false;
    if (pid == 0) {
        // A shell's dispositions start as a terminal's do, whatever the stand-in inherited: a
        // job started in the background of a script ignores SIGINT and SIGQUIT, and an ignored
        // signal stays ignored across exec, so Ctrl-C would reach no command of the shell.
        for (int signal = 1; signal < NSIG; ++signal)
            if (signal != SIGKILL && signal != SIGSTOP)
                ::signal(signal, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The shell dies with the stand-in; it sees only the throw-away home.
        ::prctl(PR_SET_PDEATHSIG, SIGHUP);
        ::setenv("HOME", home.constData(), 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("PS1", "$ ", 1);
        ::setenv("HISTFILE", "/dev/null", 1);
        ::unsetenv("PROMPT_COMMAND");
        if (::chdir(folder.constData()) != 0 && ::chdir(home.constData()) != 0)
            ::_exit(126);
        ::execl("/bin/bash", "bash", "--noprofile", "--norc", "-i", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto shell = std::make_unique<Shell>();
    shell->fd = fd;
    shell->pid = pid;
    shell->reader = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(shell->reader, &QSocketNotifier::activated, this, [this, sessionId] { readShell(sessionId); });
    shell->writer = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    shell->writer->setEnabled(false);
    connect(shell->writer, &QSocketNotifier::activated, this, [this, sessionId] { writeShell(sessionId); });
    m_shells[sessionId] = std::move(shell);
    return true;
}

void Terminals::readShell(const QString &sessionId)
{
    auto found = m_shells.find(sessionId);
    if (found == m_shells.end())
        return;
    Shell &shell = *found->second;
    QByteArray bytes(kReadBytes, Qt::Uninitialized);
    const ssize_t n = ::read(shell.fd, bytes.data(), size_t(bytes.size()));
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (n <= 0) {
        // EIO or end of file: the shell is gone.
        closeShell(sessionId, false);
        return;
    }
    bytes.truncate(n);
    shell.replay += bytes;
    if (shell.replay.size() > kReplayBytes) {
        // Start the replay at a line, so that it does not begin inside a sequence.
        const qsizetype cut = shell.replay.indexOf('\n', shell.replay.size() - kReplayBytes);
        shell.replay.remove(0, cut < 0 ? shell.replay.size() - kReplayBytes : cut + 1);
    }
    output(sessionId, bytes, false);
}

void Terminals::writeShell(const QString &sessionId)
{
    auto found = m_shells.find(sessionId);
    if (found == m_shells.end())
        return;
    Shell &shell = *found->second;
    while (!shell.pending.isEmpty()) {
        const ssize_t n = ::write(shell.fd, shell.pending.constData(), size_t(shell.pending.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        shell.pending.remove(0, n);
    }
    shell.writer->setEnabled(!shell.pending.isEmpty());
}

void Terminals::closeShell(const QString &sessionId, bool told)
{
    auto found = m_shells.find(sessionId);
    if (found == m_shells.end())
        return;
    std::unique_ptr<Shell> shell = std::move(found->second);
    m_shells.erase(found);
    delete shell->reader;
    delete shell->writer;
    ::close(shell->fd);
    ::kill(shell->pid, SIGHUP);
    int status = 0;
    if (::waitpid(shell->pid, &status, WNOHANG) == 0) {
        ::kill(shell->pid, SIGKILL);
        ::waitpid(shell->pid, &status, 0);
    }
    if (told)
        return;
    const QJsonObject frame {{QStringLiteral("type"), QStringLiteral("term.closed")}, {QStringLiteral("sessionId"), sessionId},
                             {QStringLiteral("reason"), QStringLiteral("ended")}};
    for (auto it = m_streams.lower_bound(sessionId); it != m_streams.end() && it->first == sessionId; ++it)
        it->second.send(frame);
    m_streams.erase(sessionId);
    m_hooks.ended(sessionId);
}

std::vector<std::pair<const void *, Terminals::Send>> Terminals::streamsOf(const QString &sessionId) const
{
    std::vector<std::pair<const void *, Send>> out;
    for (auto it = m_streams.lower_bound(sessionId); it != m_streams.end() && it->first == sessionId; ++it)
        out.emplace_back(it->second.client, it->second.send);
    return out;
}

void Terminals::output(const QString &sessionId, const QByteArray &bytes, bool reset, const void *onlyClient)
{
    for (auto it = m_streams.lower_bound(sessionId); it != m_streams.end() && it->first == sessionId; ++it)
        if (!onlyClient || it->second.client == onlyClient)
            sendOutput(it->second.send, sessionId, bytes, reset);
}

void Terminals::sendOutput(const Send &send, const QString &sessionId, const QByteArray &bytes, bool reset)
{
    auto frame = [&](const QByteArray &piece, bool first) {
        m_sentBytes += piece.size();
        send(QJsonObject {{QStringLiteral("type"), QStringLiteral("term.output")}, {QStringLiteral("sessionId"), sessionId},
                          {QStringLiteral("data"), QString::fromLatin1(wire::formatBase64(piece))}, {QStringLiteral("reset"), reset && first}});
    };
    if (!m_cut || bytes.size() <= 1) {
        frame(bytes, true);
        return;
    }
    qsizetype at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const qsizetype n = std::uniform_int_distribution<qsizetype>(1, 12)(*m_cut);
        frame(bytes.mid(at, n), first);
        first = false;
        at += n;
    }
}

void Terminals::streamFile(const QString &sessionId, const void *client, QByteArray rest)
{
    if (rest.isEmpty())
        return;
    QTimer::singleShot(5, this, [this, sessionId, client, rest] {
        // Only while that client's stream is still open.
        bool open = false;
        for (auto it = m_streams.lower_bound(sessionId); it != m_streams.end() && it->first == sessionId; ++it)
            open = open || it->second.client == client;
        if (!open)
            return;
        output(sessionId, rest.left(kFileChunk), false, client);
        streamFile(sessionId, client, rest.mid(kFileChunk));
    });
}

QStringList Terminals::historyRows(const QString &sessionId) const
{
    const auto it = m_scripts.find(sessionId);
    if (it == m_scripts.end())
        return {};
    const QJsonValue history = it->second.value(QLatin1String("history"));
    QStringList rows;
    if (history.isArray()) {
        for (const QJsonValue &v : history.toArray())
            rows << v.toString();
    } else if (history.isDouble()) {
        const int n = std::clamp(history.toInt(), 0, 1000000);
        for (int i = 0; i < n; ++i)
            rows << QStringLiteral("history row %1").arg(i);
    }
    return rows;
}

std::optional<std::pair<qint64, qint64>> Terminals::screenNumbering(const QString &sessionId) const
{
    const auto it = m_scripts.find(sessionId);
    if (it == m_scripts.end() || !it->second.contains(QLatin1String("history")))
        return std::nullopt;
    return std::pair<qint64, qint64>(historyRows(sessionId).size(), it->second.value(QLatin1String("epoch")).toInteger(1));
}

QJsonObject Terminals::history(const QString &sessionId, qint64 before, qint64 count) const
{
    const QStringList rows = historyRows(sessionId);
    const auto numbering = screenNumbering(sessionId);
    const qint64 end = std::clamp<qint64>(before, 0, rows.size());
    const qint64 start = std::max<qint64>(0, end - std::clamp<qint64>(count, 0, 1000));
    QJsonArray lines;
    QJsonArray styled;
    for (qint64 i = start; i < end; ++i) {
        lines.append(rows.at(i));
        // Every tenth row carries a colour, so that styles reach the pages too.
        styled.append(i % 10 == 0 ? QStringLiteral("\x1b[32m") + rows.at(i) + QStringLiteral("\x1b[0m") : rows.at(i));
    }
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("history")}, {QStringLiteral("sessionId"), sessionId},
                        {QStringLiteral("epoch"), numbering ? numbering->second : 0}, {QStringLiteral("start"), start},
                        {QStringLiteral("lines"), lines}, {QStringLiteral("styled"), styled}};
}

void Terminals::setCut(std::optional<quint32> seed)
{
    if (seed)
        m_cut.emplace(*seed);
    else
        m_cut.reset();
}

} // namespace quorvel::standin
