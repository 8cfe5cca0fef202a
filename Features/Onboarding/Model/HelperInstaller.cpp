/*
 * Runs Homebrew and the tool's own set-up as child processes and turns their output into a state
 * with a short text. install() gets an environment, builds the list of commands and awaits run()
 * for one after the other; each complete line goes through absorb() and progress() into the
 * running text. A command that ends with a status other than 0 stops the list, and failureText()
 * picks the reason from its lines. The static methods keep no state of the installer, so they can
 * be used without one.
 */
#include "Features/Onboarding/Model/HelperInstaller.h"

#include "Protocol/Observation.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QThread>

#include <QCoro/QCoroProcess>

#include <coroutine>
#include <memory>
#include <vector>

namespace quorvel {

namespace {

QString trimmedBlanks(const QString &line)
{
    qsizetype start = 0, end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start);
}

// Waits until the child has more output or has ended. QCoro's wait for a signal with a
// time-out resumes through a queued call that can arrive after the time-out has already
// resumed and freed it; this wait resumes exactly once, from the event loop, never inside the
// process's own signal.
struct MoreOutput {
    QProcess *process;
    std::vector<QMetaObject::Connection> connections {};

    // Output already buffered, or a process that has ended, may bring no further signal, so in
    // those cases the coroutine must not suspend.
    bool await_ready() const { return process->bytesAvailable() > 0 || process->state() == QProcess::NotRunning; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Both connections are cut before the resume is queued. Otherwise a finished signal right
        // after readyRead would queue a second resume of a coroutine that has already moved on.
        auto wake = [this, handle] {
            for (const auto &c : connections)
                QObject::disconnect(c);
            connections.clear();
            QMetaObject::invokeMethod(process, [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        connections.push_back(QObject::connect(process, &QProcess::readyRead, process, wake));
        connections.push_back(QObject::connect(process, &QProcess::finished, process, wake));
    }
    void await_resume() const {}
};

} // namespace

QStringList &HelperInstaller::homebrewPlaces()
{
    static QStringList places {QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew"), QStringLiteral("~/.linuxbrew/bin/brew")};
    return places;
}

std::optional<QString> HelperInstaller::findHomebrew()
{
    for (QString place : homebrewPlaces()) {
        // Changes the loop's own copy, so the shared list keeps its "~". Dropping just that
        // character leaves the slash: "~/.linuxbrew/bin/brew" becomes the home folder followed by
        // "/.linuxbrew/bin/brew".
        if (place.startsWith(QLatin1String("~/")))
            place = QDir::homePath() + place.mid(1);
        if (loginshell::isExecutableFile(place))
            return place;
    }
    return std::nullopt;
}

void HelperInstaller::setState(const State &value) { setIfChanged(m_state, value, this, &HelperInstaller::stateChanged); }

// Gives the text for the first row whose start matches the trimmed line, or nothing for a line
// that says nothing about progress. A named row adds the package: "==> Pouring
// zlib--1.3.bottle.tar.gz" gives "Installing zlib".
std::optional<QString> HelperInstaller::progress(const QString &raw)
{
    const QString line = trimmedBlanks(raw);
    auto rest = [&](QLatin1StringView start) { return trimmedBlanks(line.mid(start.size())); };
    struct Row {
        QLatin1StringView start;
        const char *text;
        bool named;
    };
    // The order matters: "==> Fetching downloads for:" has to stand before the shorter "==>
    // Fetching ", which would match the same line and take "downloads" for a package name.
    static const Row rows[] = {
        {QLatin1StringView("==> Fetching downloads for:"), "Downloading", false},
        {QLatin1StringView("==> Fetching "), "Downloading ", true},
        {QLatin1StringView("==> Downloading "), "Downloading ", true},
        {QLatin1StringView("==> Pouring "), "Installing ", true},
        {QLatin1StringView("==> Installing "), "Installing ", true},
        {QLatin1StringView("==> Tapping"), "Getting Quorvel's formula", false},
        {QLatin1StringView("==> Auto-updat"), "Getting Quorvel's formula", false},
        {QLatin1StringView("ok: quorveld is running"), "Starting the Quorvel CLI", false},
        {QLatin1StringView("ok: quorveld starts"), "Starting the Quorvel CLI", false},
        {QLatin1StringView("1/"), "Checking what Quorvel needs", false},
        {QLatin1StringView("2/"), "Starting it when you log in", false},
    };
    for (const Row &row : rows)
        if (line.startsWith(row.start))
            return QString::fromUtf8(row.text) + (row.named ? packageName(rest(row.start)) : QString());
    return std::nullopt;
}

// Shortens the first word to a package name. A tap path such as "someone/tap/tool" gives "tool".
// In a download address the piece before "manifests" or "blobs" is the name, so one ending in
// "core/zlib/blobs/abc" gives "zlib"; without either piece the last one is returned whole.
QString HelperInstaller::packageName(const QString &rest)
{
    const QStringList words = rest.split(u' ', Qt::SkipEmptyParts);
    const QString word = words.isEmpty() ? rest : words.first();
    const QStringList pieces = word.split(u'/', Qt::SkipEmptyParts);
    if (word.contains(QLatin1String("://"))) {
        for (qsizetype i = 0; i < pieces.size(); ++i)
            if (pieces[i] == QLatin1String("manifests") || pieces[i] == QLatin1String("blobs")) {
                if (i > 0)
                    return pieces[i - 1];
                break;
            }
        return pieces.isEmpty() ? word : pieces.last();
    }
    const QString last = pieces.isEmpty() ? word : pieces.last();
    // Bottle file names put the version after a double dash. Cutting at the first double dash
    // leaves single dashes alone: "pkg-config--0.29" gives "pkg-config".
    const qsizetype cut = last.indexOf(QLatin1String("--"));
    return cut < 0 ? last : last.left(cut);
}

// Searches from the end, so the last "Error: " line wins even when advice follows it: "Error: disk
// full" and then "Try again" gives "disk full". Without such a line the last non-blank one is
// used, and without any text the status number.
QString HelperInstaller::failureText(const QStringList &lines, int status)
{
    QStringList kept;
    for (const QString &l : lines)
        if (const QString t = trimmedBlanks(l); !t.isEmpty())
            kept << t;
    if (kept.isEmpty())
        return QStringLiteral("It stopped with status %1.").arg(status);
    for (qsizetype i = kept.size() - 1; i >= 0; --i)
        if (kept[i].startsWith(QLatin1String("Error: ")))
            return kept[i].mid(7);
    return kept.last();
}

// With the tool present only its set-up runs, and with Homebrew alone the install comes first. An
// empty list means neither was found, which install() reports as noHomebrew.
std::vector<HelperInstaller::Command> HelperInstaller::commands(const std::optional<QString> &tool, const std::optional<QString> &homebrew)
{
    const QStringList setup {QStringLiteral("setup"), QStringLiteral("--no-relay"), QStringLiteral("--no-pair")};
    if (tool)
        return {QStringList {*tool} + setup};
    if (homebrew) {
        // The new tool is called by its full path beside brew, because the search for it on the
        // PATH has already failed: ".../bin/brew" leads to ".../bin/quorvel".
        const QString folder = homebrew->left(homebrew->lastIndexOf(u'/'));
        return {QStringList {*homebrew, QStringLiteral("install"), formula}, QStringList {folder + QStringLiteral("/quorvel")} + setup};
    }
    return {};
}

QCoro::Task<HelperInstaller::Result> HelperInstaller::run(Command command, loginshell::Environment environment,
                                                         std::function<void(const QString &)> onLine)
{
    Result result;
    const QString program = command.value(0);
    // Owned by the coroutine's frame, so a command under way goes on to its end even if the
    // installer is destroyed meanwhile.
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    // Inserted after the caller's variables, so these values win over any of the same name.
    for (const char *name : {"HOMEBREW_NO_AUTO_UPDATE", "HOMEBREW_NO_INSTALL_CLEANUP", "NONINTERACTIVE"})
        env.insert(QString::fromLatin1(name), QStringLiteral("1"));
    process->setProcessEnvironment(env);
    process->setProgram(program);
    process->setArguments(command.mid(1));
    // With the null device as input, a command that tries to read an answer gets end of file
    // instead of waiting for one.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start();
    // Whether the program started is known at once (a blocking wait of an exec, not of the
    // program); an awaited wait would miss a failure to start.
    if (!process->waitForStarted(-1)) {
        // Shaped like any failed run: a status other than 0, and one line that failureText()
        // returns unchanged.
        result.status = -1;
        result.lines = {QStringLiteral("Could not run ") + program + QStringLiteral(".")};
        co_return result;
    }
    // Keeps a character whose bytes arrive in two reads whole.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString buffer;
    // Splits at a carriage return as well as a line feed, so a progress line redrawn in place
    // counts as lines of its own. The empty line between "\r" and "\n" is skipped. What follows
    // the last break stays in the buffer for the next read.
    auto take = [&](const QByteArray &bytes) {
        buffer += decoder.decode(bytes);
        for (;;) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < buffer.size(); ++i)
                if (buffer[i] == u'\n' || buffer[i] == u'\r') {
                    at = i;
                    break;
                }
            if (at < 0)
                break;
            const QString line = buffer.left(at);
            buffer.remove(0, at + 1);
            if (line.isEmpty())
                continue;
            result.lines << line;
            if (onLine)
                onLine(line);
        }
    };
    for (;;) {
        // Reads before it looks at the process state, so output still buffered when the process
        // ends is taken before the loop is left.
        if (process->bytesAvailable() > 0) {
            take(process->readAll());
            continue;
        }
        if (process->state() == QProcess::NotRunning)
            break;
        MoreOutput more {process.get()};
        co_await more;
    }
    take(process->readAll());
    buffer += decoder.decode(QByteArray());
    // A last line without a line break is kept for failureText(), but onLine is not called for it.
    if (!buffer.isEmpty())
        result.lines << buffer;
    if (process->state() != QProcess::NotRunning) {
        auto wrapped = qCoro(*process);
        auto finished = wrapped.waitForFinished(-1);
        co_await std::move(finished);
    }
    // A crash leaves no meaningful exit code, so it becomes -1 and counts as a failure.
    result.status = process->exitStatus() == QProcess::CrashExit ? -1 : process->exitCode();
    co_return result;
}

void HelperInstaller::absorb(const QString &line)
{
    const auto text = progress(line);
    if (!text)
        return;
    QPointer<HelperInstaller> self(this);
    auto apply = [self, text = *text] {
        // Tested when the text is applied, not when the line came in: a queued text that lands
        // after the run's end would otherwise turn a finished or failed state back into running.
        if (self && self->m_state.kind == State::Kind::running)
            self->setState(State::running(text));
    };
    // Read on the installer's own thread, a text applies at once, so the run's last progress
    // shows before the run's end does; from another thread it goes through the event loop.
    if (QThread::currentThread() == thread())
        apply();
    else
        QMetaObject::invokeMethod(this, apply, Qt::QueuedConnection);
}

QCoro::Task<> HelperInstaller::install()
{
    QPointer<HelperInstaller> self(this);
    auto envTask = environment ? environment() : loginshell::loginShellEnvironment();
    const loginshell::Environment env = co_await std::move(envTask);
    if (!self)
        co_return;
    const auto plan = commands(loginshell::searchPath(QStringLiteral("quorvel"), env), findHomebrew());
    if (plan.empty()) {
        setState(State::noHomebrew());
        co_return;
    }
    const std::function<void(const QString &)> onLine = [self](const QString &line) {
        if (self)
            self->absorb(line);
    };
    // The order is needed: the second command is the tool that the first one installs.
    for (const Command &command : plan) {
        auto step = run(command, env, onLine);
        const Result result = co_await std::move(step);
        if (!self)
            co_return;
        if (result.status != 0) {
            setState(State::failed(failureText(result.lines, result.status)));
            co_return;
        }
    }
    setState(State::finished());
}

} // namespace quorvel
