/*
 * Predicts a shell's next command line by running an external program once per request. A caller
 * builds the request text with prompt() and passes it to ask(); the request then waits for the
 * event loop, awaits locate(), launches the program and emits the raw output, which clean()
 * reduces to a usable line or nothing. The lookup result is shared by the whole process, while
 * each request owns its child process and timer. Two flags steer a request's life: m_stopped
 * suppresses the answer and m_done lets one outcome through at most.
 */
#include "Features/Terminal/Model/CommandSuggester.h"

#include "Connection/LoginShell.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>

namespace quorvel {

namespace {

// Not looked yet / looked and not found / found.
std::optional<std::optional<ClaudeSuggester::Located>> &found()
{
    static std::optional<std::optional<ClaudeSuggester::Located>> value;
    return value;
}

// Strips spaces and tabs only; unlike QString::trimmed() it leaves other whitespace, such as a
// no-break space, in place.
QString trimmedBlanks(const QString &text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && (text.at(a) == QLatin1Char(' ') || text.at(a) == QLatin1Char('\t')))
        ++a;
    while (b > a && (text.at(b - 1) == QLatin1Char(' ') || text.at(b - 1) == QLatin1Char('\t')))
        --b;
    return text.mid(a, b - a);
}

// The C0 range, DEL and the C1 range. Tab falls in the first, so a tab inside a suggested line
// rejects that line.
bool isControl(char32_t c)
{
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

// clean() depends on this wording: it expects the typed text to be repeated at the start of the
// answer, so a change to that rule must be made in both places.
QString suggestions::systemPrompt()
{
    return QStringLiteral(
        "You suggest the next command line for a shell, as autocomplete. You get the terminal's screen (its last line is "
        "where the cursor is), the folder, the commands typed in this terminal lately, and what is already typed on the "
        "command line. Answer with only the whole command line you predict, on one line: no quotes, backticks or "
        "explanation. When some text is typed, your answer starts with exactly that text. Prefer what the screen says comes "
        "next: a fix for the error just shown, the obvious next step, a command the person repeats. Never suggest a command "
        "that deletes, overwrites or force-pushes unless it is already typed. If the screen does not end at a shell prompt "
        "waiting for a command (a program is running, it asks for a password or other input, or a full-screen program "
        "shows), or you have no good guess, reply with an empty message: no words, no parentheses.");
}

QStringList suggestions::arguments()
{
    // Order matters, as a flag's value is the list item right after it.
    return {QStringLiteral("-p"), QStringLiteral("--model"), QStringLiteral("haiku"), QStringLiteral("--tools"), QString(),
            QStringLiteral("--setting-sources"), QString(), QStringLiteral("--strict-mcp-config"),
            QStringLiteral("--no-session-persistence"), QStringLiteral("--system-prompt"), systemPrompt()};
}

QString suggestions::prompt(const std::optional<QString> &folder, const QStringList &recent, const QString &typed, const QString &screen)
{
    QStringList lines;
    if (folder && !folder->isEmpty())
        lines << QStringLiteral("Folder: ") + *folder;
    if (!recent.isEmpty()) {
        lines << QStringLiteral("Recent commands:");
        // Keeps the tail of the list: with 15 commands mid(3) leaves the last 12, and with fewer
        // than 12 the max() keeps the start at 0.
        lines << recent.mid(std::max<qsizetype>(0, recent.size() - kMaxRecent));
    }
    QString quoted = typed;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    lines << QStringLiteral("Typed: \"") + quoted + QLatin1Char('"');
    lines << QStringLiteral("Screen:");
    // Cut from the front, because the cursor's line is at the end of the screen.
    lines << (screen.size() > kMaxScreen ? screen.right(kMaxScreen) : screen);
    return lines.join(QLatin1Char('\n'));
}

bool suggestions::isNonAnswer(const QString &text)
{
    // front() and back() need a non-empty string. clean() turns down empty text by itself.
    if (text.isEmpty())
        return false;
    if ((text.front() == QLatin1Char('(') && text.back() == QLatin1Char(')'))
        || (text.front() == QLatin1Char('[') && text.back() == QLatin1Char(']')))
        return true;
    QString t = text.toLower();
    // Outer dots and exclamation marks are ignored, so "None." is compared as "none".
    while (!t.isEmpty() && (t.front() == QLatin1Char('.') || t.front() == QLatin1Char('!')))
        t.remove(0, 1);
    while (!t.isEmpty() && (t.back() == QLatin1Char('.') || t.back() == QLatin1Char('!')))
        t.chop(1);
    static const QStringList phrases {QStringLiteral("none"), QStringLiteral("n/a"), QStringLiteral("nothing"),
                                      QStringLiteral("no suggestion"), QStringLiteral("no command"), QStringLiteral("no good guess"),
                                      QStringLiteral("empty")};
    if (phrases.contains(t))
        return true;
    // These match as prefixes, the list above only as whole answers. The blank in "i " keeps
    // commands such as "ip a" from matching.
    return t.startsWith(QLatin1String("no suggestion")) || t.startsWith(QLatin1String("i ")) || t.startsWith(QLatin1String("i'm "))
        || t.startsWith(QLatin1String("sorry"));
}

std::optional<QString> suggestions::clean(const QString &answer, const QString &typed)
{
    // The first line that is not empty (every newline character splits).
    QString first;
    bool any = false;
    QString piece;
    auto isBreak = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
    };
    // Runs one step past the end so that a last line without a line break is handled too. Empty
    // pieces are skipped, but a line of blanks counts as the first line, is trimmed to nothing
    // below and yields no suggestion.
    for (qsizetype i = 0; i <= answer.size() && !any; ++i) {
        if (i == answer.size() || isBreak(answer.at(i))) {
            if (!piece.isEmpty()) {
                first = piece;
                any = true;
            }
            piece.clear();
        } else {
            piece += answer.at(i);
        }
    }
    if (!any)
        return std::nullopt;
    QString t = trimmedBlanks(first);
    // Removes at most one pair of each mark, in this order: `"ls"` loses its backticks, then its
    // double quotes, and becomes ls.
    for (const QChar mark : {QLatin1Char('`'), QLatin1Char('"'), QLatin1Char('\'')})
        if (t.size() >= 2 && t.front() == mark && t.back() == mark)
            t = t.mid(1, t.size() - 2);
    if (t.startsWith(QLatin1String("$ ")))
        t.remove(0, 2);
    // A line holding a control character would type it into the shell: no suggestion.
    for (const char32_t c : t.toUcs4())
        if (isControl(c))
            return std::nullopt;
    // The answer must extend what is typed, comparing case: for "git s", "git status" passes,
    // while "git s" adds nothing and "Git status" does not match.
    if (t.isEmpty() || t.size() <= typed.size() || !t.startsWith(typed) || isNonAnswer(t))
        return std::nullopt;
    return t;
}

std::optional<QString> suggestions::typedText(const QString &line, int from, int to)
{
    // Columns index code points, one per cell. A cell holding 0 counts as a column but adds no
    // character to the typed text.
    const QList<uint> cells = line.toUcs4();
    if (to < from || from < 0 || cells.size() < to)
        return std::nullopt;
    QString after;
    for (qsizetype i = to; i < cells.size(); ++i)
        after += cells[i] == 0 ? QStringLiteral(" ") : QString::fromUcs4(reinterpret_cast<const char32_t *>(&cells[i]), 1);
    // Two blanks after the cursor mark what follows as a right-hand prompt. With the cursor at
    // column 4, "$ ls    main" is accepted, but "$ ls -l" has one blank there and gives nothing.
    if (!after.trimmed().isEmpty() && !after.startsWith(QLatin1String("  ")))
        return std::nullopt;
    QString typed;
    for (int i = from; i < to; ++i)
        if (cells[i] != 0)
            typed += QString::fromUcs4(reinterpret_cast<const char32_t *>(&cells[i]), 1);
    return typed;
}

// ---- finding and running the program --------------------------------------------------------

QCoro::Task<std::optional<ClaudeSuggester::Located>> ClaudeSuggester::locate()
{
    // The outer optional says whether a lookup has finished, so a failed one is remembered as well
    // and is not repeated.
    if (found()) {
        // A copy: what is returned is moved from.
        std::optional<Located> copy = *found();
        co_return copy;
    }
    loginshell::Environment environment = co_await loginshell::loginShellEnvironment();
    // Removed before the environment is copied into the result, so the launched program does not
    // inherit it.
    environment.remove(QStringLiteral("QUORVEL_SESSION"));
    std::optional<QString> path = loginshell::searchPath(QStringLiteral("claude"), environment);
    // Tried only when the search path has no match; the first executable candidate wins.
    if (!path) {
        const QString home = QDir::homePath();
        for (const QString &candidate : {home + QStringLiteral("/.local/bin/claude"), home + QStringLiteral("/.claude/local/claude"),
                                         QStringLiteral("/opt/homebrew/bin/claude"), QStringLiteral("/usr/local/bin/claude")})
            if (loginshell::isExecutableFile(candidate)) {
                path = candidate;
                break;
            }
    }
    std::optional<Located> result;
    if (path) {
        Located l;
        l.path = *path;
        for (auto it = environment.begin(); it != environment.end(); ++it)
            l.environment[it.key()] = it.value();
        result = l;
    }
    found() = result;
    std::optional<Located> copy = result;
    co_return copy;
}

void ClaudeSuggester::warmUp()
{
    // The task is dropped and the coroutine runs on by itself, leaving its result in found(). The
    // lambda must stay without captures, since it is destroyed before the coroutine resumes.
    [] () -> QCoro::Task<> { co_await locate(); }();
}

SuggestionRequest *ClaudeSuggester::ask(const QString &prompt, QObject *parent)
{
    return new SuggestionRequest(prompt, timeLimit, parent);
}

void ClaudeSuggester::forgetForTests()
{
    found().reset();
}

SuggestionRequest::SuggestionRequest(QString prompt, std::chrono::milliseconds timeLimit, QObject *parent)
    : QObject(parent), m_prompt(std::move(prompt)), m_timeLimit(timeLimit)
{
    // Begun from the event loop, so that whoever asked can listen before an answer comes.
    QMetaObject::invokeMethod(this, [this] { begin(); }, Qt::QueuedConnection);
}

SuggestionRequest::~SuggestionRequest()
{
    // Set before the kill, because waitForFinished() can deliver the finished signal, and finish()
    // must not emit from a half-destroyed object.
    m_done = true;
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
}

QCoro::Task<> SuggestionRequest::begin()
{
    // The request may be deleted while the lookup is awaited, so members are touched only after
    // this pointer is checked. A request stopped meanwhile ends here without launching anything.
    QPointer<SuggestionRequest> self(this);
    const std::optional<ClaudeSuggester::Located> located = co_await ClaudeSuggester::locate();
    if (!self || self->m_stopped || self->m_done)
        co_return;
    if (!located) {
        self->finish(std::nullopt);
        co_return;
    }
    self->launch(located->path, located->environment);
}

void SuggestionRequest::launch(const QString &program, const std::map<QString, QString> &environment)
{
    m_process = new QProcess(this);
    QProcessEnvironment env;
    for (const auto &[k, v] : environment)
        env.insert(k, v);
    // Replaces the inherited environment with the one found by locate().
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(QDir::tempPath());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // QProcess emits no finished signal when the start fails, so that case is answered here. Other
    // errors are left to the handler below.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(std::nullopt);
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_limit)
            m_limit->stop();
        const QByteArray out = m_process->readAllStandardOutput();
        // A program ended by terminate() normally arrives here as a crash exit or with a non-zero
        // code, so its partial output is not passed on.
        if (status != QProcess::NormalExit || code != 0 || m_stopped) {
            finish(std::nullopt);
            return;
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        finish(QString(utf8.decode(out)));
    });
    m_limit = new QTimer(this);
    m_limit->setSingleShot(true);
    // Only asks the program to end; the answer still comes through the finished handler.
    connect(m_limit, &QTimer::timeout, this, [this] {
        if (m_process->state() != QProcess::NotRunning)
            m_process->terminate();
    });
    m_process->start(program, suggestions::arguments());
    if (!m_process->waitForStarted(5000))
        return; // errorOccurred answered
    // Counted from a successful start, so the time spent on lookup and launch is not included.
    m_limit->start(m_timeLimit);
    m_process->write(m_prompt.toUtf8());
    // Signals end of input once the pending bytes are written; a program reading to the end would
    // otherwise keep waiting.
    m_process->closeWriteChannel();
}

void SuggestionRequest::stop()
{
    // Set first, so that begin() or the finished handler sees it whichever runs next. Before
    // launch there is no process and the flag alone cancels.
    m_stopped = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->terminate();
}

void SuggestionRequest::finish(const std::optional<QString> &output)
{
    if (m_done)
        return;
    // Set before emitting, so a slot that leads back here cannot cause a second answer.
    m_done = true;
    if (!m_stopped)
        Q_EMIT answered(output);
}

} // namespace quorvel
