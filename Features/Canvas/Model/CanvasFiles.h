#pragma once

// File moves for canvases that never replace what is already there: a rename refuses an
// existing target, a folder moved to another file system is copied then removed, and a
// deletion goes to the Trash. Each returns false with the reason in `why` when it fails.

#include <QString>

namespace quorvel::CanvasFiles {

// Moves a file or folder to `to`, which must not exist.
bool move(const QString &from, const QString &to, QString *why = nullptr);
// Copies a file or folder (recursively, links kept as links) to `to`, which must not exist.
// Only regular files are read: a FIFO, socket or device inside a folder is left out, and one
// named itself fails the copy. A failed folder copy removes what it had made.
bool copy(const QString &from, const QString &to, QString *why = nullptr);
// Sends a file or folder to the freedesktop Trash.
bool trash(const QString &path, QString *why = nullptr);

} // namespace quorvel::CanvasFiles
