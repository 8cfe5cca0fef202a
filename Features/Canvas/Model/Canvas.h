#pragma once

// Canvas folders on disk: where they lie, their ids, their boards with design size and time,
// the names the person sees, revision numbers, and keeping canvases out of git. Plain file and
// string logic, synchronous, keeping no state; every file failure becomes a stated fallback.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>
#include <utility>

namespace quorvel {

// One board of a canvas as listed.
struct CanvasBoard {
    QString file;     // file name with extension, no folder
    int width = 1280; // design size in CSS pixels
    int height = 800;
    double modified = 0; // content modification time, seconds since 1970; 0 when unknown
    // False for a name that is no regular file (a FIFO, a device, a link to one) or that
    // cannot be read: it keeps its place in the list and shows as unreadable.
    bool readable = true;

    bool operator==(const CanvasBoard &) const = default;
};

// A board file's name as shown: without ".html"/".htm", the revision prefix and the
// separators after it.
QString boardDisplayName(const QString &file);
// The revision number of a board file name ("R3b · x.html" is 3), or nothing.
std::optional<int> boardRevision(const QString &file);

namespace Canvas {

inline constexpr int defaultWidth = 1280;
inline constexpr int defaultHeight = 800;
// Bytes of a board read for its size and title.
inline constexpr qint64 headBytes = 8192;

inline const QString sharedId = QStringLiteral("shared");
inline const QString excludeComment =
    QStringLiteral("# Quorvel's design canvas, kept out of git on this computer (added by the Quorvel app)");

// The canvas root of a group whose sessions work in `folders`.
QString rootFolder(const QStringList &folders);
// The common folder of `paths` ("~" expanded by `home` when given), or nothing for no paths.
std::optional<QString> commonFolder(const QStringList &paths, const std::optional<QString> &home = std::nullopt);
// `path` cut before its ".quorvel" component.
QString projectFolder(const QString &path);

// True for "canvas-N", N from 1 to 9999 without leading zeros.
bool isCanvasId(const QString &id);
std::optional<int> number(const QString &id);
// One more than the highest canvas number in use; gaps are not reused.
QString nextId(const QStringList &inUse);
// The sub-folders of a group's folder that are canvas ids (no symbolic links), in directory order.
QStringList canvasIds(const QString &groupFolder);

// The boards directly inside a canvas folder, in file-browser order.
std::vector<CanvasBoard> boards(const QString &canvasFolder);
// Design size from a board's head; 1280 by 800 without a readable meta tag.
std::pair<int, int> headBoardSize(const QString &head);
std::optional<QString> title(const QString &html);
// The first bytes of a file as UTF-8 (invalid sequences replaced); empty when unreadable.
// Only a regular file is opened, so a FIFO or device under a board's name holds nothing up.
QString readHead(const QString &path);
QString displayName(const QString &id, const QString &folder, const std::vector<CanvasBoard> &boards);

// File-browser order of names: letters regardless of case, runs of digits by value.
bool fileNameLess(const QString &a, const QString &b);

// The folder name of a group key: the key itself when it is one plain path component without
// "%", else its percent-encoding (dots included), so that no key can name another folder.
QString groupFolderName(const QString &groupKey);
// The folder of canvas `id` of `groupKey` under `root`, or nothing when `id` is neither
// "shared" nor a canvas id, or the folder would not stay inside the root.
std::optional<QString> canvasFolder(const QString &root, const QString &groupKey, const QString &id);
// Whether `path` (existing or not) lies inside `root` once symbolic links are resolved;
// `root` itself counts as inside.
bool isInside(const QString &root, const QString &path);

// Appends the canvas pattern to the repository's info/exclude when it is not there yet.
void keepOutOfGit(const QString &projectFolder);
// The git directory of the repository holding `folder` (the common one for a work tree).
std::optional<QString> gitDirectory(const QString &folder);
// The new text of info/exclude, or nothing when it already keeps canvases out.
std::optional<QString> excludeFileText(const QString &current);

} // namespace Canvas

} // namespace quorvel
