#pragma once

// Runs a shell command in a terminal window for the person: a script in the caches
// (~/.cache/Quorvel/terminal, mode 0700) that shows the title and the command, runs the
// command once in the login shell, says when it is done and waits for Return; opened with
// x-terminal-emulator -e, or xterm when that is missing.

#include <QString>

namespace quorvel {

// The script: every shown text is single-quoted data printed with printf '%s\n', so no part
// of the title or the command runs while it is shown; the command runs once, as the one
// argument of "$SHELL" -l -c.
QString terminalScript(const QString &command, const QString &title);

// The script's path, or empty when it could not be written or no terminal started.
QString openInTerminal(const QString &command, const QString &title);

} // namespace quorvel
