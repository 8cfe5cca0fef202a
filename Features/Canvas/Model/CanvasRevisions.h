#pragma once

// Revisions of a canvas on disk: the boards of one revision, the files a board refers to,
// renumbering, carrying a revision into another canvas folder and removing one with the later
// revisions moved down. Plain file work; failures are skipped as the callers expect.

#include "Features/Canvas/Model/Canvas.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace quorvel {

// The boards of revision `n` among `names`, in plain character order.
QStringList revisionBoards(int n, const QStringList &names);
// One more than the highest revision among the boards (none counting 0): the next number.
int nextRevision(const std::vector<CanvasBoard> &boards);
// The boards of the highest revision among them (all of them when none has one), by file name.
std::vector<CanvasBoard> newestBoards(const std::vector<CanvasBoard> &boards);
// The relative paths a board's HTML refers to inside its folder, first appearance first.
QStringList boardReferences(const QString &html);
// The name with its revision number replaced by `revision` ("R<m> · " put first without one).
QString renamedBoard(const QString &file, int revision);
// The renames that close the gap left by revision `n`, in the order to apply them.
std::vector<std::pair<QString, QString>> revisionRenames(int n, const QStringList &names);
// Sends the boards to the Trash, then moves every later revision down one.
void removeRevision(int n, const QStringList &boards, const QString &folder);
// Copies the boards from `source` into `target` as its newest revision, with the files they
// refer to that `target` does not hold yet; returns the boards whose copy succeeded.
QStringList carryRevision(const QStringList &boards, const QString &source, const QString &target);
// File names of the boards of a canvas folder.
QStringList boardNames(const QString &folder);

} // namespace quorvel
