/*
 * Answers "changes", "changes.diff" and "git.push" for a session by running git in its folder, and
 * keeps a change summary on sessions up to date. answer is the way in: it checks session, work
 * tree and commit in that order, and the methods behind it rely on those checks. The reading
 * commands run through git(), which blocks until git is done, while a push runs in the background
 * and reports through the hooks. A timer calls sweep every second, and refreshSummary writes to a
 * session only when its summary differs. m_pushing holds the sessions with a push under way.
 */
#include "Changes.h"

#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace quorvel::standin {

namespace {

constexpr int kMaxFiles = 200;
constexpr int kMaxCommits = 100;
// Applied to starting and to finishing separately, so one git call can hold the thread for up to
// twice this.
constexpr int kGitTimeoutMs = 15000;
// git's empty tree: the base of a repository without a first commit.
const QString kEmptyTree = QStringLiteral("4b825dc642cb6eb9a060e54bf8d69288fbee4904");

QString nowText() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// Used for reads and pushes alike. With the terminal prompt off, git fails instead of waiting for
// a password nobody can type; LC_ALL=C keeps its messages untranslated.
QProcessEnvironment gitEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // The sweep reads while agents and tests write: it must never hold the index lock.
    env.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    return env;
}

// For short answers such as a branch name, which end in a newline. Output made with -z must not
// pass through here, as a status entry can start with a space that carries meaning.
QString text(const QByteArray &bytes) { return QString::fromUtf8(bytes).trimmed(); }

bool looksBinary(const QByteArray &head) { return head.contains('\0'); }

// The two letters are the index and work tree states, and the order of the tests decides mixed
// ones: "RM" is renamed, "AD" is deleted, "AM" is added. Whatever is left, such as " M" or the
// conflict "UU", counts as modified.
QString statusName(const QByteArray &xy)
{
    if (xy == "??")
        return QStringLiteral("untracked");
    if (xy.contains('R'))
        return QStringLiteral("renamed");
    if (xy.contains('D'))
        return QStringLiteral("deleted");
    if (xy.contains('A'))
        return QStringLiteral("added");
    return QStringLiteral("modified");
}

// An empty optional means git gave no line count, which is not the same as zero lines.
struct Count {
    std::optional<qint64> added;
    std::optional<qint64> removed;
};

// `git … --numstat -z` output: "added\tremoved\tpath\0", or for a rename "added\tremoved\t\0from\0to\0";
// a binary file has "-" for both counts.
std::map<QString, Count> numstat(const QByteArray &out)
{
    std::map<QString, Count> counts;
    const QList<QByteArray> parts = out.split('\0');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QList<QByteArray> fields = parts[i].split('\t');
        if (fields.size() < 3)
            continue;
        QString path = QString::fromUtf8(fields[2]);
        // A rename spreads over three parts: "1\t2\t", "a.txt", "b.txt". The empty third field
        // gives it away, the counts are filed under the new path "b.txt", and the index moves on
        // by two so that neither path is read as a record.
        if (fields[2].isEmpty() && i + 2 < parts.size()) {
            path = QString::fromUtf8(parts[i + 2]);
            i += 2;
        }
        Count c;
        if (fields[0] != "-")
            c.added = fields[0].toLongLong();
        if (fields[1] != "-")
            c.removed = fields[1].toLongLong();
        counts[path] = c;
    }
    return counts;
}

// Leaves the keys out for a binary file rather than sending zeros.
void putCounts(QJsonObject &file, const Count &c)
{
    if (c.added)
        file.insert(QLatin1String("added"), *c.added);
    if (c.removed)
        file.insert(QLatin1String("removed"), *c.removed);
}

} // namespace

// Turns git's diff text into one JSON object per line, numbered as in the files. After "@@ -10,2
// +12,3 @@" a context line is old 10 and new 12, an added line is then new 13 and a removed one
// old 11. What comes before the first hunk (the index, --- and +++ lines) is skipped. If the text
// has more than lineLimit lines, hunk headings included, the result is tooLong with no lines at
// all, not a shortened diff.
ParsedDiff parseUnifiedDiff(const QByteArray &bytes, int lineLimit)
{
    static const QRegularExpression hunkHead(QStringLiteral("^@@ -(\\d+)(?:,\\d+)? \\+(\\d+)(?:,\\d+)? @@"));
    ParsedDiff parsed;
    qint64 oldNo = 0;
    qint64 newNo = 0;
    bool inHunk = false;
    qsizetype start = 0;
    int count = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArray raw = bytes.mid(start, end - start);
        start = end + 1;
        if (!inHunk && (raw.startsWith("Binary files ") || raw.startsWith("GIT binary patch"))) {
            parsed.binary = true;
            continue;
        }
        if (raw.startsWith("@@")) {
            const QString head = QString::fromUtf8(raw);
            const auto m = hunkHead.match(head);
            if (!m.hasMatch())
                continue;
            oldNo = m.captured(1).toLongLong();
            newNo = m.captured(2).toLongLong();
            inHunk = true;
            if (++count > lineLimit) {
                parsed.tooLong = true;
                break;
            }
            parsed.lines.append(QJsonObject { { QStringLiteral("kind"), QStringLiteral("hunk") }, { QStringLiteral("text"), head } });
            continue;
        }
        if (!inHunk)
            continue;
        // Content lines in a hunk start with a sign or a space, so this text in the first column
        // can only be the header of the next file. Without leaving the hunk, that file's --- and
        // +++ lines would be read as a removed and an added line.
        if (raw.startsWith("diff --git")) {
            inHunk = false;
            continue;
        }
        // An empty last line is the end of the text, not content. An empty line elsewhere is taken
        // as blank context and still moves both numbers on.
        if (raw.isEmpty() && start >= bytes.size())
            break;
        const char sign = raw.isEmpty() ? ' ' : raw[0];
        QJsonObject line { { QStringLiteral("text"), QString::fromUtf8(raw.mid(1)) } };
        if (sign == '+') {
            line.insert(QLatin1String("kind"), QStringLiteral("added"));
            line.insert(QLatin1String("new"), newNo++);
        } else if (sign == '-') {
            line.insert(QLatin1String("kind"), QStringLiteral("removed"));
            line.insert(QLatin1String("old"), oldNo++);
        } else if (sign == ' ') {
            line.insert(QLatin1String("kind"), QStringLiteral("context"));
            line.insert(QLatin1String("old"), oldNo++);
            line.insert(QLatin1String("new"), newNo++);
        } else {
            continue; // "\ No newline at end of file"
        }
        // Counted after the sign is known, so the "No newline" marker uses up none of the limit.
        // With a limit of 3, a hunk heading and two lines fit, and a third line sets tooLong.
        if (++count > lineLimit) {
            parsed.tooLong = true;
            break;
        }
        parsed.lines.append(line);
    }
    if (parsed.tooLong)
        parsed.lines = QJsonArray();
    return parsed;
}

Changes::Changes(Hooks hooks, int diffLineLimit, QObject *parent)
    : QObject(parent), m_hooks(std::move(hooks)), m_diffLineLimit(diffLineLimit), m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Changes::sweep);
    m_timer->start();
    // Gives a first summary as soon as the event loop runs instead of a second later, and keeps
    // the hooks from being called inside the constructor.
    QTimer::singleShot(0, this, &Changes::sweep);
}

// Runs git and waits for it, so the calling thread stands still meanwhile. The arguments go over
// as a list with no shell between, so spaces and quotes in a path need no escaping. If git cannot
// start or runs out of time, it is killed and a default Git comes back without the partial output.
Changes::Git Changes::git(const QString &root, const QStringList &args) const
{
    QProcess process;
    process.setProcessEnvironment(gitEnvironment());
    process.setWorkingDirectory(root);
    process.start(QStringLiteral("git"), QStringList { QStringLiteral("-C"), root } + args);
    Git result;
    if (!process.waitForStarted(kGitTimeoutMs) || !process.waitForFinished(kGitTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A crashed process has no meaningful exit code; -1 keeps it from passing as success in the
    // callers' tests for 0.
    result.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

// Gives the canonical path of the session's work tree, or nullopt for an unknown session, a
// missing folder or one outside git.
std::optional<QString> Changes::workTree(const QString &sessionId) const
{
    const QJsonObject *s = m_hooks.session(sessionId);
    if (!s)
        return std::nullopt;
    const QString cwd = s->value(QLatin1String("cwd")).toString();
    if (cwd.isEmpty() || !QFileInfo(cwd).isDir())
        return std::nullopt;
    const Git top = git(cwd, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")});
    if (top.exit != 0)
        return std::nullopt;
    // Only a folder that is itself the top of a work tree: a session somewhere below another
    // checkout (a test's folder inside the build tree) is no git session.
    const QString root = QDir(text(top.out)).canonicalPath();
    // Both sides have their links resolved, so a cwd reached through a link still equals the path
    // git prints.
    if (root != QDir(cwd).canonicalPath())
        return std::nullopt;
    return root;
}

// Cleans a path sent by a client and keeps it relative to root: "./src//x.cpp" becomes
// "src/x.cpp", while "a/../../b" cleans to "../b" and is refused. root must be canonical, as
// workTree returns it, because it is compared with a canonical path below.
std::optional<QString> Changes::insideTree(const QString &root, const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QString clean = QDir::cleanPath(path);
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) || clean == QLatin1String("."))
        return std::nullopt;
    // A link inside the tree must not lead out of it.
    const QFileInfo info(QDir(root).filePath(clean));
    // A deleted file has no canonical path but can still have a diff, so a path that does not
    // exist passes. The added slash keeps "/p/app2" from counting as inside "/p/app".
    if (info.exists()) {
        const QString real = info.canonicalFilePath();
        if (real != root && !real.startsWith(root + QLatin1Char('/')))
            return std::nullopt;
    }
    return clean;
}

// The pattern lets 4 to 64 hex digits through to git, so option-like text and names such as HEAD
// stop here. "^{commit}" makes git reject the hash of a tree or a file; a shortened hash passes if
// git can resolve it.
bool Changes::isCommit(const QString &root, const QString &hash) const
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{4,64}$"));
    if (!hex.match(hash).hasMatch())
        return false;
    return git(root, {QStringLiteral("cat-file"), QStringLiteral("-e"), hash + QStringLiteral("^{commit}")}).exit == 0;
}

// Collects the figures for one session with a series of git calls. Keys that do not apply are left
// out: no "branch" on a detached HEAD, no "upstream" or "remote" where none is set up, and
// "pushing" only during a push.
std::optional<QJsonObject> Changes::summary(const QString &root, const QString &sessionId) const
{
    QJsonObject c;
    const Git branch = git(root, {QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("-q"), QStringLiteral("HEAD")});
    if (branch.exit == 0)
        c.insert(QLatin1String("branch"), text(branch.out));
    const Git upstream = git(root, {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("--symbolic-full-name"), QStringLiteral("@{u}")});
    const bool hasUpstream = upstream.exit == 0 && !text(upstream.out).isEmpty();
    if (hasUpstream)
        c.insert(QLatin1String("upstream"), text(upstream.out));
    const QStringList remotes = text(git(root, {QStringLiteral("remote")}).out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!remotes.isEmpty())
        c.insert(QLatin1String("remote"), remotes.contains(QLatin1String("origin")) ? QStringLiteral("origin") : remotes.first());
    const bool hasHead = git(root, {QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), QStringLiteral("HEAD")}).exit == 0;
    qint64 ahead = 0, behind = 0, commits = 0;
    if (hasUpstream) {
        // The left side is HEAD, so "2\t5" means 2 ahead and 5 behind. If git prints anything but
        // two fields, both stay 0.
        const QStringList ab = text(git(root, {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
                                               QStringLiteral("HEAD...@{u}")}).out).split(QLatin1Char('\t'));
        if (ab.size() == 2) {
            ahead = ab[0].toLongLong();
            behind = ab[1].toLongLong();
        }
    }
    // Counts commits that no remote-tracking branch has, which can differ from ahead, since that
    // looks at the upstream alone. It needs no upstream; in a repository without remotes it is the
    // whole history of HEAD.
    if (hasHead)
        commits = text(git(root, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD"),
                                  QStringLiteral("--not"), QStringLiteral("--remotes")}).out).toLongLong();
    const Git status = git(root, {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"), QStringLiteral("--untracked-files=all")});
    qint64 files = 0;
    const QList<QByteArray> entries = status.out.split('\0');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The smallest entry is two status letters, a space and a one-letter path. This also drops
        // the empty part after the last null.
        if (entries[i].size() < 4)
            continue;
        ++files;
        if (entries[i][0] == 'R' || entries[i][0] == 'C')
            ++i; // the old path follows
    }
    qint64 added = 0, removed = 0;
    // Compares the work tree with HEAD, so staged and unstaged edits are counted together.
    // Untracked files count in files but add no lines here.
    const Git diff = git(root, {QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("-z"), QStringLiteral("-M"), hasHead ? QStringLiteral("HEAD") : kEmptyTree});
    for (const auto &[path, count] : numstat(diff.out)) {
        added += count.added.value_or(0);
        removed += count.removed.value_or(0);
    }
    c.insert(QLatin1String("ahead"), ahead);
    c.insert(QLatin1String("behind"), behind);
    c.insert(QLatin1String("commits"), commits);
    c.insert(QLatin1String("files"), files);
    c.insert(QLatin1String("added"), added);
    c.insert(QLatin1String("removed"), removed);
    if (m_pushing.contains(sessionId))
        c.insert(QLatin1String("pushing"), true);
    return c;
}

// Calls updated only after a real change, so a quiet repository causes no messages even though
// sweep comes by every second.
void Changes::refreshSummary(const QString &sessionId)
{
    QJsonObject *s = m_hooks.session(sessionId);
    const std::optional<QString> root = workTree(sessionId);
    if (!s || !root)
        return;
    const std::optional<QJsonObject> now = summary(*root, sessionId);
    if (!now || s->value(QLatin1String("changes")).toObject() == *now)
        return;
    s->insert(QLatin1String("changes"), *now);
    m_hooks.updated(sessionId);
}

// Runs several blocking git commands for each session that is a work tree, so a tick takes longer
// the more sessions there are.
void Changes::sweep()
{
    for (const QString &id : m_hooks.sessionIds())
        refreshSummary(id);
}

// Lists up to kMaxCommits commits of HEAD, newest first as git log gives them, with line totals.
// The session must exist, as its pointer is used unchecked; answer has made sure of that. In a
// repository without commits git log fails and the list is empty.
QJsonArray Changes::commits(const QString &root, const QString &sessionId) const
{
    const QJsonObject *s = m_hooks.session(sessionId);
    const QDateTime created = QDateTime::fromString(s->value(QLatin1String("createdAt")).toString(), Qt::ISODateWithMs);
    QStringList args {QStringLiteral("log"), QStringLiteral("-n"), QString::number(kMaxCommits), QStringLiteral("--format=%x1e%H%x1f%s%x1f%cI"),
                      QStringLiteral("--numstat"), QStringLiteral("HEAD")};
    // Index 1 is just after "log". Without a readable createdAt there is no lower limit in time,
    // only in number.
    if (created.isValid())
        args.insert(1, QStringLiteral("--since=") + QString::number(created.toSecsSinceEpoch()));
    const Git log = git(root, args);
    if (log.exit != 0)
        return {};
    QSet<QString> unpushed;
    for (const QString &h : text(git(root, {QStringLiteral("rev-list"), QStringLiteral("HEAD"), QStringLiteral("--not"), QStringLiteral("--remotes")}).out)
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        unpushed.insert(h);
    QJsonArray out;
    // Each record starts with 0x1e and its fields are split by 0x1f, bytes not expected in a
    // subject. The part before the first 0x1e is empty and falls to the size test. The lines below
    // the heading are numstat lines: "3\t1\ta" and "-\t-\tb.png" add up to 3 added and 1 removed.
    for (const QByteArray &record : log.out.split('\x1e')) {
        const qsizetype eol = record.indexOf('\n');
        const QList<QByteArray> head = (eol < 0 ? record : record.left(eol)).split('\x1f');
        if (head.size() < 3)
            continue;
        qint64 added = 0, removed = 0;
        for (const QByteArray &line : record.mid(eol + 1).split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            if (f.size() >= 3) {
                added += f[0] == "-" ? 0 : f[0].toLongLong();
                removed += f[1] == "-" ? 0 : f[1].toLongLong();
            }
        }
        const QString hash = QString::fromUtf8(head[0]);
        const QDateTime at = QDateTime::fromString(QString::fromUtf8(head[2]), Qt::ISODate).toUTC();
        out.append(QJsonObject { { QStringLiteral("hash"), hash }, { QStringLiteral("subject"), QString::fromUtf8(head[1]) },
                                 { QStringLiteral("at"), at.toString(Qt::ISODateWithMs) }, { QStringLiteral("added"), added },
                                 { QStringLiteral("removed"), removed }, { QStringLiteral("pushed"), !unpushed.contains(hash) } });
    }
    return out;
}

// Takes the files and their state from git status and looks up the line counts from git diff by
// path. Status decides which files appear, as the diff does not know untracked ones.
QJsonObject Changes::list(const QString &root, const QString &sessionId) const
{
    const bool hasHead = git(root, {QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), QStringLiteral("HEAD")}).exit == 0;
    const std::map<QString, Count> counts = numstat(
        git(root, {QStringLiteral("diff"), QStringLiteral("--numstat"), QStringLiteral("-z"), QStringLiteral("-M"), hasHead ? QStringLiteral("HEAD") : kEmptyTree}).out);
    const Git status = git(root, {QStringLiteral("status"), QStringLiteral("--porcelain=v1"), QStringLiteral("-z"), QStringLiteral("--untracked-files=all")});
    QJsonArray files;
    bool truncated = false;
    const QList<QByteArray> entries = status.out.split('\0');
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QByteArray &e = entries[i];
        if (e.size() < 4)
            continue;
        // Checked before a file is added, so exactly kMaxFiles files do not set the flag; one more
        // does.
        if (files.size() >= kMaxFiles) {
            truncated = true;
            break;
        }
        const QByteArray xy = e.left(2);
        const QString path = QString::fromUtf8(e.mid(3));
        QJsonObject file { { QStringLiteral("path"), path }, { QStringLiteral("status"), statusName(xy) } };
        // With -z the new path comes first and the old one is the next entry; stepping over it
        // keeps it from being read as a file of its own.
        if ((xy[0] == 'R' || xy[0] == 'C') && i + 1 < entries.size())
            file.insert(QLatin1String("from"), QString::fromUtf8(entries[++i]));
        if (xy == "??") {
            // Untracked: every line is new; a binary file has no counts.
            QFile f(QDir(root).filePath(path));
            if (f.open(QIODevice::ReadOnly) && f.size() < 8 * 1024 * 1024) {
                const QByteArray bytes = f.readAll();
                if (!looksBinary(bytes.left(8000))) {
                    // A last line without a newline counts too: "a\nb" has one newline and gives
                    // 2, "a\nb\n" also gives 2, and an empty file gives 0.
                    file.insert(QLatin1String("added"), qint64(bytes.count('\n') + (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : 1)));
                    file.insert(QLatin1String("removed"), 0);
                }
            }
        } else if (const auto it = counts.find(path); it != counts.end()) {
            putCounts(file, it->second);
        }
        files.append(file);
    }
    QJsonObject list { { QStringLiteral("type"), QStringLiteral("changes") }, { QStringLiteral("sessionId"), sessionId },
                       { QStringLiteral("files"), files }, { QStringLiteral("commits"), commits(root, sessionId) } };
    if (truncated)
        list.insert(QLatin1String("truncated"), true);
    return list;
}

// Lists what one commit changed, joining two diff-tree runs by path: one for the status, one for
// the counts. --root makes the first commit show its files as added instead of nothing. hash must
// have passed isCommit.
QJsonArray Changes::commitFiles(const QString &root, const QString &hash) const
{
    const Git names = git(root, {QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("--root"), QStringLiteral("-M"), QStringLiteral("--no-commit-id"),
                                 QStringLiteral("--name-status"), QStringLiteral("-z"), hash});
    const std::map<QString, Count> counts = numstat(git(root, {QStringLiteral("diff-tree"), QStringLiteral("-r"), QStringLiteral("--root"), QStringLiteral("-M"),
                                                               QStringLiteral("--no-commit-id"), QStringLiteral("--numstat"), QStringLiteral("-z"), hash}).out);
    QJsonArray files;
    const QList<QByteArray> parts = names.out.split('\0');
    for (qsizetype i = 0; i + 1 < parts.size() && files.size() < kMaxFiles; ++i) {
        const QByteArray code = parts[i];
        if (code.isEmpty())
            continue;
        QJsonObject file;
        // "R100", "old", "new" takes three parts where other codes take two, and the loop adds the
        // one for the code itself. The number after the letter is the similarity, so only the
        // first letter is looked at.
        if ((code[0] == 'R' || code[0] == 'C') && i + 2 < parts.size()) {
            file.insert(QLatin1String("from"), QString::fromUtf8(parts[i + 1]));
            file.insert(QLatin1String("path"), QString::fromUtf8(parts[i + 2]));
            file.insert(QLatin1String("status"), QStringLiteral("renamed"));
            i += 2;
        } else {
            file.insert(QLatin1String("path"), QString::fromUtf8(parts[i + 1]));
            file.insert(QLatin1String("status"), code[0] == 'A' ? QStringLiteral("added") : code[0] == 'D' ? QStringLiteral("deleted") : QStringLiteral("modified"));
            i += 1;
        }
        if (const auto it = counts.find(file.value(QLatin1String("path")).toString()); it != counts.end())
            putCounts(file, it->second);
        files.append(file);
    }
    return files;
}

// path must come from insideTree and commit, if given, from isCommit. Without a commit the work
// tree is compared with HEAD. Colour and external diff tools are switched off because
// parseUnifiedDiff reads git's plain format.
QJsonObject Changes::diff(const QString &root, const QString &sessionId, const QString &path, const std::optional<QString> &commit) const
{
    Git out;
    if (commit) {
        out = git(root, {QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), *commit,
                         QStringLiteral("--"), path});
    } else {
        // The index knows a newly staged file that HEAD lacks, and HEAD knows a file already
        // removed from the index, so either one is enough.
        const bool tracked = git(root, {QStringLiteral("ls-files"), QStringLiteral("--error-unmatch"), QStringLiteral("--"), path}).exit == 0
                             || git(root, {QStringLiteral("cat-file"), QStringLiteral("-e"), QStringLiteral("HEAD:") + path}).exit == 0;
        if (tracked) {
            const bool hasHead = git(root, {QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), QStringLiteral("HEAD")}).exit == 0;
            out = git(root, {QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), hasHead ? QStringLiteral("HEAD") : kEmptyTree,
                             QStringLiteral("--"), path});
        } else {
            // An untracked file is compared with nothing, so all its lines are added. git exits
            // with 1 here when there are differences, which is why the exit code is not looked at.
            out = git(root, {QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-index"),
                             QStringLiteral("--"), QStringLiteral("/dev/null"), path});
        }
    }
    const ParsedDiff parsed = parseUnifiedDiff(out.out, m_diffLineLimit);
    QJsonObject frame { { QStringLiteral("type"), QStringLiteral("changes.diff") }, { QStringLiteral("sessionId"), sessionId },
                        { QStringLiteral("path"), path }, { QStringLiteral("lines"), parsed.binary ? QJsonArray() : parsed.lines } };
    if (commit)
        frame.insert(QLatin1String("commit"), *commit);
    if (parsed.binary)
        frame.insert(QLatin1String("binary"), true);
    // The size test catches a diff with few but very long lines. With a kMaxMessageBytes of
    // 1048576, the frame may take 786432 - 4096 = 782336 bytes.
    bool tooLong = parsed.tooLong;
    // A sealed frame is base64 of the ciphertext: keep the plain one under three quarters.
    if (!tooLong && !parsed.binary && qint64(wire::serialize(frame).size()) > kMaxMessageBytes * 3 / 4 - 4096)
        tooLong = true;
    if (tooLong) {
        frame.insert(QLatin1String("lines"), QJsonArray());
        frame.insert(QLatin1String("tooLong"), true);
    }
    return frame;
}

// Checks what can be checked at once, then starts git push and returns before it ends. A refusal
// means nothing was started; otherwise the outcome comes later through addActivity. Only one push
// per session runs at a time.
Changes::Reply Changes::push(const QString &root, const QString &sessionId)
{
    if (m_pushing.contains(sessionId))
        return {.handled = true, .refusal = QStringLiteral("A push of this session is already under way.")};
    const QString branch = text(git(root, {QStringLiteral("symbolic-ref"), QStringLiteral("--short"), QStringLiteral("-q"), QStringLiteral("HEAD")}).out);
    if (branch.isEmpty())
        return {.handled = true, .refusal = QStringLiteral("The session's folder is not on a branch.")};
    const Git upstream = git(root, {QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("--symbolic-full-name"), QStringLiteral("@{u}")});
    QString target = text(upstream.out);
    QString remote;
    QStringList args {QStringLiteral("push"), QStringLiteral("--porcelain")};
    if (upstream.exit == 0 && !target.isEmpty()) {
        // The upstream reads "origin/main", so the part before the first slash names the remote
        // whose URL is looked up below.
        remote = target.section(QLatin1Char('/'), 0, 0);
    } else {
        const QStringList remotes = text(git(root, {QStringLiteral("remote")}).out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (remotes.isEmpty())
            return {.handled = true, .refusal = QStringLiteral("The session's folder has no remote to push to.")};
        remote = remotes.contains(QLatin1String("origin")) ? QStringLiteral("origin") : remotes.first();
        target = remote + QLatin1Char('/') + branch;
        // Without an upstream git has to be told where to push; --set-upstream records it, so the
        // next push takes the branch above. The full refs/heads/ form keeps a tag of the same name
        // from being meant.
        args << QStringLiteral("--set-upstream") << remote << (QStringLiteral("refs/heads/") + branch);
    }
    // The commits the push carries, newest first, and where their pages are.
    QJsonArray commits;
    const QString url = text(git(root, {QStringLiteral("remote"), QStringLiteral("get-url"), remote}).out);
    QString base;
    if (QUrl(url).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !QUrl(url).host().isEmpty()) {
        base = url;
        if (base.endsWith(QLatin1String(".git")))
            base.chop(4);
    }
    // Read before the push starts: afterwards the remote-tracking branch has moved up to HEAD and
    // these commits would no longer be found.
    for (const QString &line : text(git(root, {QStringLiteral("log"), QStringLiteral("--format=%H%x1f%s"), QStringLiteral("HEAD"), QStringLiteral("--not"),
                                               QStringLiteral("--remotes")}).out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QChar(0x1f));
        QJsonObject c { { QStringLiteral("hash"), f.value(0) }, { QStringLiteral("subject"), f.value(1) } };
        if (!base.isEmpty())
            c.insert(QLatin1String("url"), base + QStringLiteral("/commit/") + f.value(0));
        commits.append(c);
    }

    // Marked before the refresh, so that the summary says "pushing" from the start and a second
    // request is refused.
    m_pushing.insert(sessionId);
    refreshSummary(sessionId);
    auto *process = new QProcess(this);
    process->setProcessEnvironment(gitEnvironment());
    process->setWorkingDirectory(root);
    // Captures copies, as push has long returned when this runs. The session leaves m_pushing
    // before the last refresh, or the summary would go on saying "pushing". One commit to
    // "origin/main" reads "Pushed 1 commit to origin/main"; a failure carries git's own error
    // text, cut to 2000 characters.
    auto finish = [this, process, sessionId, target, commits](bool ok) {
        QJsonObject entry { { QStringLiteral("kind"), QStringLiteral("push") }, { QStringLiteral("at"), nowText() },
                            { QStringLiteral("upstream"), target }, { QStringLiteral("commits"), commits } };
        const qsizetype n = commits.size();
        if (ok) {
            entry.insert(QLatin1String("text"), QStringLiteral("Pushed %1 commit%2 to %3").arg(n).arg(n == 1 ? "" : "s", target));
        } else {
            QString reason = QString::fromUtf8(process->readAllStandardError()).trimmed();
            if (reason.isEmpty())
                reason = QStringLiteral("git push did not finish.");
            entry.insert(QLatin1String("text"), QStringLiteral("Push to %1 failed").arg(target));
            entry.insert(QLatin1String("failed"), reason.left(2000));
        }
        process->deleteLater();
        m_pushing.remove(sessionId);
        m_hooks.addActivity(sessionId, entry);
        refreshSummary(sessionId);
    };
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
        Q_UNUSED(process);
    });
    // A process that fails to start never emits finished, so it is ended here. Other errors are
    // left alone: after a crash finished still comes, and finish would run twice.
    connect(process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(false);
        Q_UNUSED(process);
    });
    process->start(QStringLiteral("git"), QStringList { QStringLiteral("-C"), root } + args);
    return {.handled = true};
}

// A type not listed here gets a default Reply. For the three known ones handled is true even when
// refused, and only an unknown session sets its own code. A push leaves toClient unset, as it has
// no result yet.
Changes::Reply Changes::answer(const QString &type, const QJsonObject &frame)
{
    if (type != QLatin1String("changes") && type != QLatin1String("changes.diff") && type != QLatin1String("git.push"))
        return {};
    const QString sessionId = frame.value(QLatin1String("sessionId")).toString();
    if (!m_hooks.session(sessionId))
        return {.handled = true, .refusal = QStringLiteral("There is no session %1.").arg(sessionId), .code = "unknown_session"};
    const std::optional<QString> root = workTree(sessionId);
    if (!root)
        return {.handled = true, .refusal = QStringLiteral("This session's folder is not in a git repository.")};
    std::optional<QString> commit;
    // A commit that is missing or not a string means the work tree. The refusal repeats at most 64
    // characters of what was sent.
    if (frame.value(QLatin1String("commit")).isString()) {
        commit = frame.value(QLatin1String("commit")).toString();
        if (!isCommit(*root, *commit))
            return {.handled = true, .refusal = QStringLiteral("There is no commit %1 here.").arg(commit->left(64))};
    }
    if (type == QLatin1String("changes")) {
        if (!commit)
            return {.handled = true, .toClient = list(*root, sessionId)};
        return {.handled = true, .toClient = QJsonObject { { QStringLiteral("type"), QStringLiteral("changes") }, { QStringLiteral("sessionId"), sessionId },
                                                           { QStringLiteral("commit"), *commit }, { QStringLiteral("files"), commitFiles(*root, *commit) } }};
    }
    if (type == QLatin1String("changes.diff")) {
        const std::optional<QString> path = insideTree(*root, frame.value(QLatin1String("path")).toString());
        if (!path)
            return {.handled = true, .refusal = QStringLiteral("That file is not inside the session's folder.")};
        return {.handled = true, .toClient = diff(*root, sessionId, *path, commit)};
    }
    return push(*root, sessionId);
}

} // namespace quorvel::standin
