/*
 * Manages the numbered revisions of a canvas folder, taking each board's number from its file
 * name. Board lists give the next number and the newest boards. Removing a revision sends its
 * boards to the Trash and closes the gap by renaming later ones down by one. Carrying copies
 * boards, along with the local files their HTML refers to, into another canvas as its next
 * revision. Files are trashed, moved and copied through `CanvasFiles`, whose moves and copies
 * refuse a name already taken.
 */
#include "Features/Canvas/Model/CanvasRevisions.h"

#include "Features/Canvas/Model/CanvasFiles.h"
#include "Features/Canvas/Model/CanvasScheme.h"
#include "Features/System/Model/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace quorvel {

QStringList boardNames(const QString &folder)
{
    QStringList names;
    for (const CanvasBoard &board : Canvas::boards(folder))
        names << board.file;
    return names;
}

QStringList revisionBoards(int n, const QStringList &names)
{
    QStringList out;
    // An empty optional never equals a number, so unnumbered boards are left out even for revision
    // 0. `newestBoards` differs here: it counts them as 0.
    for (const QString &name : names)
        if (boardRevision(name) == n)
            out << name;
    std::sort(out.begin(), out.end());
    return out;
}

int nextRevision(const std::vector<CanvasBoard> &boards)
{
    // Starts at 0 so that an empty or unnumbered list gives 1. Gaps are not filled: boards of
    // revisions 2 and 5 give 6.
    int highest = 0;
    for (const CanvasBoard &board : boards)
        highest = std::max(highest, boardRevision(board.file).value_or(0));
    return highest + 1;
}

std::vector<CanvasBoard> newestBoards(const std::vector<CanvasBoard> &boards)
{
    // When no board has a number this is 0, and the unnumbered boards are themselves the newest.
    const int newest = nextRevision(boards) - 1;
    std::vector<CanvasBoard> out;
    for (const CanvasBoard &board : boards)
        if (boardRevision(board.file).value_or(0) == newest)
            out.push_back(board);
    // Plain character order, so "R10A" comes before "R10B" whatever the listing's order.
    std::stable_sort(out.begin(), out.end(), [](const CanvasBoard &a, const CanvasBoard &b) { return a.file < b.file; });
    return out;
}

QStringList boardReferences(const QString &html)
{
    // The first group catches src and href values, the second url() in CSS; one match fills just
    // one of them.
    static const QRegularExpression re(
        QStringLiteral("(?:src|href)\\s*=\\s*[\"']([^\"'#?]+)[\"']|url\\(\\s*[\"']?([^\"')#?]+)[\"']?\\s*\\)"));
    QStringList out;
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString value;
        if (match.capturedStart(1) >= 0)
            value = match.captured(1);
        else if (match.capturedStart(2) >= 0)
            value = match.captured(2);
        else
            continue;
        qsizetype b = 0;
        qsizetype e = value.size();
        while (b < e && (value[b] == u' ' || value[b] == u'\t'))
            ++b;
        while (e > b && (value[e - 1] == u' ' || value[e - 1] == u'\t'))
            --e;
        value = value.mid(b, e - b);
        // Keeps relative paths: a colon marks a scheme such as https: or data:, and a leading
        // slash an absolute path.
        if (value.isEmpty() || value.contains(u':') || value.startsWith(u'/'))
            continue;
        if (value.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral("..")))
            continue;
        if (value.startsWith(QLatin1StringView("./")))
            value.remove(0, 2);
        const QByteArray bytes = value.toUtf8();
        // The file on disk has the decoded name: "my%20photo.png" in the HTML refers to "my
        // photo.png".
        const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
        const QString text = QString::fromUtf8(decoded);
        // Escapes that do not decode to UTF-8 leave the value as written.
        if (text.toUtf8() == decoded)
            value = text;
        // Checked again because decoding can bring out a parent step: "%2e%2e/a.png" passes the
        // first check and becomes "../a.png".
        if (value.isEmpty() || value.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral("..")))
            continue;
        if (!out.contains(value))
            out << value;
    }
    return out;
}

QString renamedBoard(const QString &file, int revision)
{
    static const QRegularExpression re(QStringLiteral("^[Rr]([0-9]{1,4})"));
    const QRegularExpressionMatch match = re.match(file);
    // Swaps the number and keeps what follows it: "R3b.html" for revision 2 becomes "R2b.html". A
    // name without a number gets a prefix instead, so "Cards.html" becomes "R2 · Cards.html".
    if (match.hasMatch())
        return QStringLiteral("R") + QString::number(revision) + file.mid(match.capturedEnd(1));
    return QStringLiteral("R") + QString::number(revision) + QString::fromUtf8(" \u00B7 ") + file;
}

std::vector<std::pair<QString, QString>> revisionRenames(int n, const QStringList &names)
{
    std::vector<std::pair<int, QString>> later;
    for (const QString &name : names)
        if (const auto r = boardRevision(name); r && *r > n)
            later.emplace_back(*r, name);
    // Lowest revision first, since each move needs its target name to be free. With 2 removed, "R3
    // a.html" moves to "R2 a.html" before "R4 a.html" takes its place; the other way round, the
    // move to R3 would be refused. Sorting by number also puts 10 after 9.
    std::sort(later.begin(), later.end());
    std::vector<std::pair<QString, QString>> out;
    for (const auto &[r, name] : later)
        out.emplace_back(name, renamedBoard(name, r - 1));
    return out;
}

void removeRevision(int n, const QStringList &boards, const QString &folder)
{
    for (const QString &board : boards) {
        const QString path = folder + QLatin1Char('/') + board;
        if (Canvas::isInside(folder, path))
            CanvasFiles::trash(path);
    }
    // The folder is listed afresh once the boards are in the Trash, so the renames are planned
    // from what is there now.
    for (const auto &[from, to] : revisionRenames(n, boardNames(folder)))
        CanvasFiles::move(folder + QLatin1Char('/') + from, folder + QLatin1Char('/') + to);
}

QStringList carryRevision(const QStringList &boards, const QString &source, const QString &target)
{
    // Taken once, before anything is copied, so all the boards land in the same revision: a target
    // whose newest is 4 gets them all as 5.
    const int m = nextRevision(Canvas::boards(target));
    QStringList copied;
    for (const QString &board : boards) {
        const QString from = source + QLatin1Char('/') + board;
        if (!Canvas::isInside(source, from))
            continue;
        // A board that is no regular file (a FIFO, a device) is read as empty, never opened.
        const RegularFileRead read = readRegularFile(from, Canvas::kMaxFileBytes);
        const QString text = read.outcome == RegularFileRead::Outcome::read ? QString::fromUtf8(read.data) : QString();
        // Referenced files keep their relative paths in the target, so the copied HTML finds them
        // without being edited. A board whose text could not be read has no references here, but
        // its own copy is still tried below.
        for (const QString &reference : boardReferences(text)) {
            const QString here = source + QLatin1Char('/') + reference;
            const QString there = target + QLatin1Char('/') + reference;
            // Both ends stay in their canvas folders, symbolic links resolved.
            if (!Canvas::isInside(source, here) || !Canvas::isInside(target, there))
                continue;
            // A file already in the target stays and is shared by the new board. The link test is
            // needed because `exists` follows links and gives false for a broken one.
            if (QFileInfo::exists(there) || QFileInfo(there).isSymLink() || !QFileInfo(here).isFile())
                continue;
            QDir().mkpath(QFileInfo(there).path());
            if (!Canvas::isInside(target, QFileInfo(there).path()))
                continue;
            CanvasFiles::copy(here, there);
        }
        const QString to = target + QLatin1Char('/') + renamedBoard(board, m);
        if (Canvas::isInside(target, to) && CanvasFiles::copy(from, to))
            copied << board;
    }
    // Holds the source names of the boards that were copied, not their new names; a caller can
    // compare it with `boards` to see which were left out.
    return copied;
}

} // namespace quorvel
