#pragma once

// Which program the desktop opens addresses of a scheme with: the default handler xdg-mime names
// for "x-scheme-handler/<scheme>", by the name its desktop entry gives it. Opening an address
// only starts xdg-open, which succeeds whether or not it then finds a program, so whoever says an
// address opened asks here first.

#include <QFuture>
#include <QString>

#include <optional>

namespace quorvel::schemeHandler {

// The program's name; nothing when there is none, xdg-mime cannot tell, or the scheme is not a
// plain scheme name (only such a name reaches the command line). Waits up to 3 seconds for
// xdg-mime: call it off the main thread.
std::optional<QString> programFor(const QString &scheme);

// The same, looked up on the thread pool.
QFuture<std::optional<QString>> lookUp(const QString &scheme);

} // namespace quorvel::schemeHandler
