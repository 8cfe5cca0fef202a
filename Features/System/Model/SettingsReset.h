#pragma once

// Resetting the settings to their first-install values: the person asks, the application
// reopens itself, and the next start removes every key but the few that are kept. Data files
// (sessions, pairings, the run log) are not settings and are never touched.

#include "Features/System/Model/Setting.h"

#include <QString>
#include <QStringList>

namespace quorvel {

namespace settings {
// The person asked for a reset; the next start carries it out.
inline const Setting<bool> resetRequested {"quorvel.mac.resetRequested", false};
} // namespace settings

namespace SettingsReset {

// What a reset leaves: these keys, and every key that starts with one of the prefixes. The
// application names them from its features' declarations (settings::keptOverReset).
struct Kept {
    QStringList keys;
    QStringList prefixes;
};

// The keys a reset removes, sorted.
QStringList keysToRemove(const QStringList &keys, const Kept &kept);
// The first step of a start: a reset asked for by the previous run.
void resetIfRequested(SettingsStore *settings, const Kept &kept);
// The waiter that starts `program` again once `pid` is gone: sh -c with the program as $0
// and the process id as $1. False when it could not start.
bool startRelauncher(const QString &program, qint64 pid);

} // namespace SettingsReset

} // namespace quorvel
