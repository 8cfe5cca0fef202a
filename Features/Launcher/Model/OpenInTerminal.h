#pragma once

// Runs a shell command in a terminal window for the person: a login-shell script in the
// caches that shows the title, runs the command and says when it is done, opened with the
// desktop's terminal (x-terminal-emulator).

#include <QString>

namespace quorvel {

// The script's path, or empty when it could not be written or no terminal started.
QString openInTerminal(const QString &command, const QString &title);

} // namespace quorvel
