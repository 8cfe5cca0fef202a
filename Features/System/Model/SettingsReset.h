#pragma once

// Resetting the settings to their first-install values: the person asks, the application
// reopens itself, and the next start removes every key but the few that are kept. Data files
// (sessions, pairings, the run log) are not settings and are never touched.

#include <QString>
#include <QStringList>

namespace quorvel {

class SettingsStore;

namespace SettingsReset {

inline constexpr const char *requestedKey = "quorvel.mac.resetRequested";

// The keys a reset removes, sorted.
QStringList keysToRemove(const QStringList &keys);
// The first step of a start: a reset asked for by the previous run.
void resetIfRequested(SettingsStore *settings);
// The waiter that starts `program` again once `pid` is gone: sh -c with the program as $0
// and the process id as $1. False when it could not start.
bool startRelauncher(const QString &program, qint64 pid);

} // namespace SettingsReset

} // namespace quorvel
