#pragma once

// A command center environment at rest, with no voice provider to reach.

#include "Features/CommandCenter/Views/CommandCenterController.h"

#include <QDBusConnection>
#include <QDir>

namespace quorvel::test {

// No provider, no microphone, no keep-awake and a tick that never comes by itself: the
// controller at rest over a transcript in the caller's folder, for pages and benchmarks.
inline CommandCenterController::Environment restingEnvironment(const QString &folder)
{
    CommandCenterController::Environment env;
    env.model = [] { return std::optional<VoiceModel>(VoiceModel::full); };
    env.usesMicrophone = false;
    env.store = VoiceTranscriptStore {QDir(folder).filePath(QStringLiteral("Talk"))};
    env.timings.tick = std::chrono::hours(1);
    env.systemBus = [] { return QDBusConnection(QStringLiteral("none")); };
    return env;
}

} // namespace quorvel::test
