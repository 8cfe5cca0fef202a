/*
 * Works out where canvases live on disk, lists and names the boards in them, and keeps their
 * folder out of git. Paths lead from the project folders to a root, then through a group folder to
 * a canvas folder, and isInside() compares them with links resolved. boards() sorts by name and
 * reads each file's head for its size; displayName() takes its name from the first board of the
 * list it is given. For git, gitEntry() finds the repository, excludeFile() decides whether its
 * exclude file may be written, and keepOutOfGit() writes it. No state is kept between calls but
 * the compiled patterns and constant lists.
 */
#include "Features/Canvas/Model/Canvas.h"

#include "Features/System/Model/RegularFile.h"
#include "Protocol/Characters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace quorvel {

namespace {

QString trimSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Matches a revision mark at the start of a name: R or r, one to four digits and up to three
// letters, with no letter or digit after it. "R12b Login" matches; "R12345" and "r2final" do not,
// so ordinary words and long numbers are left alone.
const QRegularExpression &revisionPrefix()
{
    static const QRegularExpression re(QStringLiteral("^[Rr]([0-9]{1,4})[A-Za-z]{0,3}(?![A-Za-z0-9])"));
    return re;
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// The path with symbolic links resolved as far as it exists; the missing rest is appended as
// written (already cleaned, so it holds no "..").
QString resolvedPath(const QString &path)
{
    QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    QString existing = clean;
    QString rest;
    // Climbs until something exists, moving each missing piece into `rest`. With /p/link leading
    // to /srv/data, "/p/link/new/a" splits into "/p/link" and "/new/a" and gives
    // "/srv/data/new/a". This lets a folder be checked before it is made.
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        // Only the root is left above, so there is no link to resolve and the cleaned path is the
        // answer.
        if (slash <= 0) {
            return clean;
        }
        rest = existing.mid(slash) + rest;
        existing = existing.left(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        return clean;
    // `rest` begins with a slash, so it stands alone after "/"; joining the two would give
    // "//name".
    return canonical == u'/' ? rest.isEmpty() ? canonical : rest : canonical + rest;
}

} // namespace

QString boardDisplayName(const QString &file)
{
    QString base = file;
    if (base.endsWith(QLatin1StringView(".html"), Qt::CaseInsensitive))
        base.chop(5);
    else if (base.endsWith(QLatin1StringView(".htm"), Qt::CaseInsensitive))
        base.chop(4);
    const QRegularExpressionMatch match = revisionPrefix().match(base);
    // A file named just ".html" has an empty base, and its whole name is shown instead.
    if (!match.hasMatch())
        return base.isEmpty() ? file : base;
    static const QString separators = QString::fromUtf8(" \u00B7\u2022-\u2013\u2014_:|.");
    QString rest = base.mid(match.capturedLength());
    qsizetype i = 0;
    while (i < rest.size() && (separators.contains(rest[i]) || rest[i].isSpace()))
        ++i;
    rest = trimSpacesAndTabs(rest.mid(i));
    // "r3 - Login.html" becomes "Login", while "R2.html" has nothing after its mark and stays
    // "R2".
    return rest.isEmpty() ? base : rest;
}

std::optional<int> boardRevision(const QString &file)
{
    const QRegularExpressionMatch match = revisionPrefix().match(file);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern allows at most four digits, so the conversion cannot overflow; "R007" gives 7.
    return match.captured(1).toInt();
}

namespace Canvas {

QString rootFolder(const QStringList &folders)
{
    const QString home = QDir::homePath();
    QString folder = commonFolder(folders, home).value_or(home);
    // The size check keeps a lone "/" from being cut to an empty path.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return joinPath(folder, QStringLiteral(".quorvel/canvas"));
}

// Compares whole path pieces, not characters: "/home/ab" and "/home/ac" share "/home", not
// "/home/a". Paths with no first piece in common give the first path, after its "~" and any
// ".quorvel" tail are dealt with; an empty list gives none.
std::optional<QString> commonFolder(const QStringList &paths, const std::optional<QString> &home)
{
    if (paths.isEmpty())
        return std::nullopt;
    QStringList expanded;
    expanded.reserve(paths.size());
    for (QString path : paths) {
        // Only "~" alone or before a slash stands for home; "~name" is kept as written, and so is
        // every path when no home is given.
        if (home && (path == u'~' || path.startsWith(QLatin1StringView("~/"))))
            path = *home + path.mid(1);
        expanded << projectFolder(path);
    }
    std::vector<QStringList> parts;
    parts.reserve(expanded.size());
    for (const QString &path : expanded)
        parts.push_back(path.split(u'/', Qt::SkipEmptyParts));
    qsizetype common = 0;
    for (;; ++common) {
        if (common >= parts.front().size())
            break;
        const QString &piece = parts.front()[common];
        const bool shared = std::all_of(parts.begin(), parts.end(), [&](const QStringList &p) {
            return common < p.size() && p[common] == piece;
        });
        if (!shared)
            break;
    }
    if (common == 0)
        return expanded.front();
    // Splitting dropped the empty piece before the first slash, so an absolute path needs its
    // slash put back.
    const QString lead = expanded.front().startsWith(u'/') ? QStringLiteral("/") : QString();
    return lead + parts.front().mid(0, common).join(u'/');
}

QString projectFolder(const QString &path)
{
    const QStringList pieces = path.split(u'/');
    const qsizetype at = pieces.indexOf(QStringLiteral(".quorvel"));
    // The split of "/a/.quorvel/canvas" is "", "a", ".quorvel", "canvas", so the index is 2 and
    // the result "/a". Below 2 there is no ".quorvel" at all, or cutting there would leave an
    // empty path or a single relative piece; the path is returned whole.
    if (at < 2)
        return path;
    return pieces.mid(0, at).join(u'/');
}

// Takes "canvas-1" up to "canvas-9999"; "canvas-0" and "canvas-07" are refused.
bool isCanvasId(const QString &id)
{
    static const QRegularExpression re(QStringLiteral("^canvas-[1-9][0-9]{0,3}$"));
    return re.match(id).hasMatch();
}

std::optional<int> number(const QString &id)
{
    if (!isCanvasId(id))
        return std::nullopt;
    return id.mid(7).toInt();
}

// Counts on from the highest number and leaves gaps unfilled: canvas-1 and canvas-4 give canvas-5.
// Ids of another form count as 0, so a list without canvas ids gives canvas-1.
QString nextId(const QStringList &inUse)
{
    int highest = 0;
    for (const QString &id : inUse)
        highest = std::max(highest, number(id).value_or(0));
    return QStringLiteral("canvas-") + QString::number(highest + 1);
}

QStringList canvasIds(const QString &groupFolder)
{
    QStringList ids;
    const QFileInfoList entries = QDir(groupFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A link is skipped even when its name fits, so a listed canvas is a real folder in the
        // group. The list comes in no fixed order.
        if (entry.isDir() && !entry.isSymLink() && isCanvasId(entry.fileName()))
            ids << entry.fileName();
    }
    return ids;
}

// Orders names with their digit runs read as numbers, so "board2" comes before "board10". It must
// stay a strict ordering, false for two equal names, because std::sort in boards() relies on that.
bool fileNameLess(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a[i];
        const QChar cb = b[j];
        if (ca.isDigit() && cb.isDigit() && ca.unicode() < 128 && cb.unicode() < 128) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].unicode() >= '0' && a[ei].unicode() <= '9')
                ++ei;
            while (ej < b.size() && b[ej].unicode() >= '0' && b[ej].unicode() <= '9')
                ++ej;
            // Compare by value: skip leading zeros, then longer is larger, then digit by digit.
            qsizetype si = i;
            qsizetype sj = j;
            // Stops one short of the run's end, so that "000" keeps a last zero to compare.
            // Working on text rather than converted integers means that a run of any length cannot
            // overflow.
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
            if (c != 0)
                return c < 0;
            // The runs are equal in value but may differ in length ("007" and "7"), so each index
            // moves past its own run.
            i = ei;
            j = ej;
            continue;
        }
        const int c = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
        ++i;
        ++j;
    }
    // At least one name is used up here; the one with nothing left is a prefix of the other, but
    // for case and zeros, and sorts first.
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    // Equal but for case or zeros: a fixed order all the same.
    return a < b;
}

namespace {

// Keeps "could not be read" apart from "read but empty", which boards() needs for `readable`;
// readHead() turns both into an empty string.
std::optional<QString> readableHead(const QString &path)
{
    const RegularFileRead read = readRegularFileHead(path, headBytes);
    if (read.outcome != RegularFileRead::Outcome::read)
        return std::nullopt;
    return QString::fromUtf8(read.data);
}

} // namespace

QString readHead(const QString &path)
{
    return readableHead(path).value_or(QString());
}

std::vector<CanvasBoard> boards(const QString &canvasFolder)
{
    std::vector<CanvasBoard> list;
    // System entries too: a FIFO or device under a board's name is listed, as unreadable.
    const QFileInfoList entries = QDir(canvasFolder).entryInfoList(QDir::Files | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            continue;
        const QString suffix = entry.suffix().toLower();
        if (suffix != u"html" && suffix != u"htm")
            continue;
        CanvasBoard board;
        board.file = entry.fileName();
        const QDateTime time = entry.fileTime(QFileDevice::FileModificationTime);
        // Seconds since the epoch with milliseconds as the fraction; 0 stands for an unknown time.
        board.modified = time.isValid() ? double(time.toMSecsSinceEpoch()) / 1000.0 : 0;
        list.push_back(board);
    }
    std::sort(list.begin(), list.end(),
              [](const CanvasBoard &a, const CanvasBoard &b) { return fileNameLess(a.file, b.file); });
    for (CanvasBoard &board : list) {
        const std::optional<QString> head = readableHead(joinPath(canvasFolder, board.file));
        board.readable = head.has_value();
        // An unreadable board is measured as empty text, which gives it the default size, so it
        // still has a place in the list.
        const auto size = headBoardSize(head.value_or(QString()));
        board.width = size.first;
        board.height = size.second;
    }
    return list;
}

// Finds the whole tag first and then looks for the content inside it, so the two attributes may
// come in either order and with either quote, unlike in boardSize(). Each side needs two to five
// digits: "1440x900" is taken as it is, "99999x600" becomes 8000 by 600, and "9x600" gives the
// default. Only the first board tag counts.
std::pair<int, int> headBoardSize(const QString &head)
{
    static const QRegularExpression tag(QStringLiteral("<meta[^>]*name=[\"']board[\"'][^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression content(
        QString::fromUtf8("content=[\"']\\s*(\\d{2,5})\\s*[x\u00D7]\\s*(\\d{2,5})\\s*[\"']"));
    const QRegularExpressionMatch found = tag.match(head);
    if (!found.hasMatch())
        return {defaultWidth, defaultHeight};
    const QRegularExpressionMatch size = content.match(found.capturedView(0));
    if (!size.hasMatch())
        return {defaultWidth, defaultHeight};
    bool wide = false;
    bool high = false;
    const int width = size.capturedView(1).toInt(&wide);
    const int height = size.capturedView(2).toInt(&high);
    if (!wide || !high)
        return {defaultWidth, defaultHeight};
    return {std::min(width, 8000), std::min(height, 8000)};
}

std::optional<QString> title(const QString &html)
{
    static const QRegularExpression re(QStringLiteral("<title[^>]*>([\\s\\S]*?)<\\/title>"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = re.match(html);
    if (!match.hasMatch())
        return std::nullopt;
    QString text = match.captured(1);
    text.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    text.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    text.replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
    text.replace(QLatin1StringView("&#39;"), QLatin1StringView("'"));
    text.replace(QLatin1StringView("&apos;"), QLatin1StringView("'"));
    text.replace(QLatin1StringView("&nbsp;"), QLatin1StringView(" "));
    // Must come last: "&amp;lt;" then ends as the text "&lt;", where decoding the ampersand first
    // would turn it into "<".
    text.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    // Every whitespace character separates, not only the ASCII ones.
    static const QRegularExpression space(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString joined = text.split(space, Qt::SkipEmptyParts).join(u' ');
    // A title of nothing but whitespace counts as none, so that displayName() goes on to the file
    // name.
    if (joined.isEmpty())
        return std::nullopt;
    // The cut at 80 characters can fall right after a space, hence the trim.
    return trimSpacesAndTabs(firstCharacters(joined, 80));
}

QString displayName(const QString &id, const QString &folder, const std::vector<CanvasBoard> &boards)
{
    // Tries the first board's title, then its file name, and for a canvas without boards its
    // number: "canvas-3" gives "Canvas 3". An id without a number gives plain "Canvas".
    if (!boards.empty()) {
        const QString &file = boards.front().file;
        if (const auto found = title(readHead(joinPath(folder, file))))
            return *found;
        return firstCharacters(boardDisplayName(file), 80);
    }
    if (const auto n = number(id))
        return QStringLiteral("Canvas ") + QString::number(*n);
    return QStringLiteral("Canvas");
}

QString groupFolderName(const QString &groupKey)
{
    // A key with "%" is encoded too, so a plain key can never equal an encoded one: "a/b" becomes
    // "a%2Fb", while the key "a%2Fb" becomes "a%252Fb". Two groups thus never share a folder.
    const bool plain = !groupKey.isEmpty() && groupKey != u"." && groupKey != u".." && !groupKey.contains(u'/')
        && !groupKey.contains(QChar(0)) && !groupKey.contains(u'%');
    if (plain)
        return groupKey;
    if (groupKey.isEmpty())
        return QStringLiteral("%"); // no encoding of a key is a lone "%"
    // The dot is not encoded by default and has to be asked for; without it ".." would remain a
    // step up out of the root.
    return QString::fromLatin1(QUrl::toPercentEncoding(groupKey, QByteArray(), QByteArrayLiteral(".")));
}

std::optional<QString> canvasFolder(const QString &root, const QString &groupKey, const QString &id)
{
    if (id == sharedId)
        return root;
    if (!isCanvasId(id))
        return std::nullopt;
    const QString folder = joinPath(joinPath(root, groupFolderName(groupKey)), id);
    // The id and the group name cannot climb out by themselves, but a group or canvas folder that
    // is a link can lead elsewhere; then there is no folder.
    if (!isInside(root, folder))
        return std::nullopt;
    return folder;
}

bool isInside(const QString &root, const QString &path)
{
    // An empty path would otherwise resolve to the current folder.
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString base = resolvedPath(root);
    const QString target = resolvedPath(path);
    if (target == base)
        return true;
    // The slash keeps "/a/bc" from counting as inside "/a/b". The root itself counts as inside, by
    // the test above.
    return target.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

namespace {

// The git files read here are small; anything else under their names is not read.
constexpr qint64 kMaxGitFileBytes = 1024 * 1024;

std::optional<QString> readGitFile(const QString &path)
{
    const RegularFileRead read = readRegularFile(path, kMaxGitFileBytes);
    if (read.outcome != RegularFileRead::Outcome::read)
        return std::nullopt;
    return QString::fromUtf8(read.data);
}

// Also drops line ends, which trimSpacesAndTabs() keeps; the one-line files git writes end with
// one.
QString trimmedBlanks(QString text)
{
    while (!text.isEmpty() && QStringLiteral(" \t\r\n").contains(text.back()))
        text.chop(1);
    while (!text.isEmpty() && QStringLiteral(" \t\r\n").contains(text.front()))
        text.remove(0, 1);
    return text;
}

// Empty when the path does not exist, so results must be checked before two of them are compared.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Where git finds the repository of `folder`: the nearest folder, `folder` or above, that
// holds a ".git" entry, and the git directory that entry names (before "commondir").
struct GitEntry {
    QString top;
    QString gitDir;
    bool isFile = false;
};

std::optional<GitEntry> gitEntry(const QString &folder)
{
    QString current = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    for (;;) {
        const QFileInfo git(joinPath(current, QStringLiteral(".git")));
        // exists() follows links and is false for a dangling one; the second test makes such a
        // ".git" end the climb here, instead of a repository further up being taken.
        if (git.exists() || git.isSymLink()) {
            if (git.isDir())
                return GitEntry {current, QDir::cleanPath(git.absoluteFilePath()), false};
            const auto text = readGitFile(git.absoluteFilePath());
            if (!text)
                return std::nullopt;
            std::optional<QString> value;
            for (const QString &line : text->split(u'\n')) {
                if (line.startsWith(QLatin1StringView("gitdir:"))) {
                    value = trimSpacesAndTabs(line.mid(7));
                    value->remove(u'\r');
                    break;
                }
            }
            if (!value)
                return std::nullopt;
            // A relative value counts from the folder that holds the ".git" file: in /p/w,
            // "../.git/worktrees/w" gives "/p/.git/worktrees/w".
            return GitEntry {current, QDir::cleanPath(value->startsWith(u'/') ? *value : joinPath(current, *value)), true};
        }
        const QString parent = QFileInfo(current).path();
        if (parent == current || current == u'/')
            return std::nullopt;
        current = parent;
    }
}

// The common git directory of an entry: a work tree's "commondir" names it.
QString commonDir(const GitEntry &entry)
{
    if (entry.isFile) {
        // With "../.." in /p/.git/worktrees/w/commondir the result is "/p/.git". A missing or
        // blank file leaves the entry's own directory.
        if (const auto common = readGitFile(joinPath(entry.gitDir, QStringLiteral("commondir")))) {
            const QString c = trimmedBlanks(*common);
            if (!c.isEmpty())
                return QDir::cleanPath(c.startsWith(u'/') ? c : joinPath(entry.gitDir, c));
        }
    }
    return entry.gitDir;
}

// A ".git" file may name a git directory outside the folder that holds it, as a linked work
// tree's or a submodule's does; that directory must then name this folder back: a work tree's
// "gitdir" file names its ".git" file, a submodule's config names its work tree. A ".git" file
// an agent wrote to point anywhere else is not followed.
bool namesItsWorkTree(const GitEntry &entry)
{
    // The caller must have checked that this resolves: an empty `top` would equal any work tree
    // path that does not exist.
    const QString top = canonical(entry.top);
    if (const auto back = readGitFile(joinPath(entry.gitDir, QStringLiteral("gitdir")))) {
        const QString b = trimmedBlanks(*back);
        if (!b.isEmpty() && canonical(b.startsWith(u'/') ? b : joinPath(entry.gitDir, b)) == canonical(joinPath(entry.top, QStringLiteral(".git"))))
            return true;
    }
    if (const auto config = readGitFile(joinPath(entry.gitDir, QStringLiteral("config")))) {
        static const QRegularExpression worktree(QStringLiteral("^\\s*worktree\\s*=\\s*(.*?)\\s*$"), QRegularExpression::MultilineOption);
        for (auto it = worktree.globalMatch(*config); it.hasNext();) {
            const QString w = it.next().captured(1);
            // A relative work tree counts from the git directory: "../../../lib" in
            // /p/.git/modules/lib names "/p/lib".
            if (!w.isEmpty() && canonical(w.startsWith(u'/') ? w : joinPath(entry.gitDir, w)) == top)
                return true;
        }
    }
    return false;
}

// The info/exclude file that keepOutOfGit may write, once links are resolved; nothing when it
// would lie outside the project's repository: a ".git" that leads elsewhere, or an info
// folder or exclude file that is a link or no plain file.
std::optional<QString> excludeFile(const QString &projectFolder)
{
    const auto entry = gitEntry(projectFolder);
    if (!entry)
        return std::nullopt;
    const QString top = canonical(entry->top);
    const QString gitDir = canonical(entry->gitDir);
    if (top.isEmpty() || gitDir.isEmpty())
        return std::nullopt;
    // What lies inside the project may be an agent's; a git directory outside it is believed
    // only when it names this folder back, and then so is its "commondir".
    const bool inside = isInside(top, gitDir);
    // A ".git" folder that is a link out of the project stops here, since only a ".git" file can
    // be vouched for by a back reference.
    if (!inside && !(entry->isFile && namesItsWorkTree(*entry)))
        return std::nullopt;
    const QString common = canonical(commonDir(*entry));
    if (common.isEmpty() || (inside && !isInside(top, common)))
        return std::nullopt;
    const QString info = joinPath(common, QStringLiteral("info"));
    const QFileInfo infoEntry(info);
    // A missing info folder or exclude file is fine, as keepOutOfGit() makes them; only what
    // exists in the wrong form is refused.
    if (infoEntry.isSymLink() || (infoEntry.exists() && !infoEntry.isDir()))
        return std::nullopt;
    const QString path = joinPath(info, QStringLiteral("exclude"));
    const QFileInfo fileEntry(path);
    if (fileEntry.isSymLink() || (fileEntry.exists() && !fileEntry.isFile()))
        return std::nullopt;
    return path;
}

} // namespace

void keepOutOfGit(const QString &projectFolder)
{
    const auto path = excludeFile(projectFolder);
    if (!path)
        return;
    QString current;
    if (QFileInfo::exists(*path)) {
        const auto text = readGitFile(*path);
        // An existing file that cannot be read is left alone; going on with empty text would
        // replace the person's own patterns.
        if (!text)
            return;
        current = *text;
    }
    const auto text = excludeFileText(current);
    if (!text)
        return;
    const QString info = QFileInfo(*path).path();
    // mkpath() also succeeds when the folder is already there, so the link test is made again just
    // before writing.
    if (!QDir().mkpath(info) || QFileInfo(info).isSymLink())
        return;
    // QSaveFile writes to a temporary file and replaces the old one at commit(), so a failed write
    // leaves the old patterns whole. Failure is silent: the caller is not told.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text->toUtf8());
    file.commit();
}

// Answers with what the ".git" entry names, links unresolved and no back reference asked for;
// excludeFile() does both for the file that is written.
std::optional<QString> gitDirectory(const QString &folder)
{
    const auto entry = gitEntry(folder);
    if (!entry)
        return std::nullopt;
    return commonDir(*entry);
}

// Returns the new text of the file, or none when a line already excludes the folder and nothing
// needs writing. That makes repeated calls of keepOutOfGit() add the entry once.
std::optional<QString> excludeFileText(const QString &current)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    static const QStringList patterns = {QStringLiteral(".quorvel"), QStringLiteral(".quorvel/"),
                                         QStringLiteral("/.quorvel"), QStringLiteral("/.quorvel/"),
                                         QStringLiteral(".quorvel/*"), QStringLiteral(".quorvel/**")};
    for (const QString &line : current.split(breaks, Qt::SkipEmptyParts)) {
        if (patterns.contains(trimSpacesAndTabs(line)))
            return std::nullopt;
    }
    QString text = current;
    // Ends an unfinished last line, so that the added comment does not join the person's pattern;
    // the next step adds a blank line between. "*.o" thus becomes "*.o", an empty line, the
    // comment and ".quorvel/".
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    if (!text.isEmpty())
        text += u'\n';
    text += excludeComment + u'\n' + QStringLiteral(".quorvel/\n");
    return text;
}

} // namespace Canvas

} // namespace quorvel
