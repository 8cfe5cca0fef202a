#pragma once

// The environment that the person's login shell builds, and finding a program along its
// search path. An application started from the desktop does not see what the shell's
// profile adds to PATH, so programs installed into the person's own folders would be missed.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace quorvel::loginshell {

// Variable name to value.
using Environment = QMap<QString, QString>;

// Printed by the shell before and after its environment.
inline constexpr QLatin1StringView kMarker {"__QUORVEL_ENV__"};
// With -0, env ends every variable with a NUL byte, so values may hold line breaks.
inline constexpr QLatin1StringView kCommand {"printf '__QUORVEL_ENV__'; /usr/bin/env -0; printf '__QUORVEL_ENV__'"};
// When SHELL names no absolute path: the shell of the person's account, else this.
inline constexpr QLatin1StringView kDefaultShell {"/bin/sh"};
inline constexpr QLatin1StringView kDefaultSearchPath {"/usr/bin:/bin:/usr/sbin:/sbin"};
inline constexpr std::chrono::milliseconds kTimeLimit {10'000};

// The shell's arguments: a login, interactive shell that runs the command and exits.
QStringList shellArguments();

// The process's own environment as a map.
Environment processEnvironment();

// The shell to run: SHELL when it is an absolute path, else the default shell.
QString shellFor(const Environment &environment);

// Runs the shell and gives everything it wrote to standard output, or nothing when it could
// not be started. The shell gets its own session (no controlling terminal), so an
// interactive shell cannot be stopped by job control; after `limit` it is terminated and
// whatever it wrote until then is given.
QCoro::Task<std::optional<QByteArray>> captureShellEnvironment(QString shell,
                                                               std::chrono::milliseconds limit = kTimeLimit);

// The environment between the first two markers, or nothing when there are fewer than two
// markers or it holds no PATH.
std::optional<Environment> parseShellEnvironment(const QByteArray &output);

// The given environment with the extra folders put in front of its search path.
Environment fallbackEnvironment(Environment environment, const QString &home);

// The login shell's environment; the fallback environment when the shell's cannot be had.
// Runs the shell on every call.
QCoro::Task<Environment> loginShellEnvironment();

// Whether a file at a path may be executed.
using ExecutableCheck = std::function<bool(const QString &path)>;
bool isExecutableFile(const QString &path);

// The full path of `program` in the first absolute folder of the environment's PATH that
// holds an executable file of that name.
std::optional<QString> searchPath(const QString &program, const Environment &environment,
                                  const ExecutableCheck &isExecutable = isExecutableFile);

} // namespace quorvel::loginshell
