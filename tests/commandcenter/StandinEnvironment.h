#pragma once

// A command center environment that talks to the voice providers' stand-in, with its
// transcript in a folder of the caller's and no system bus for keep-awake.

#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "tests/voicesocket/VoiceStandinProcess.h"

#include <QDBusConnection>
#include <QDir>

namespace quorvel::test {

inline CommandCenterController::Environment standinEnvironment(const VoiceStandinProcess &voice, const QString &folder,
                                                               VoiceModel model = VoiceModel::full)
{
    CommandCenterController::Environment env;
    env.model = [model] { return std::optional<VoiceModel>(model); };
    env.store = VoiceTranscriptStore {QDir(folder).filePath(QStringLiteral("Talk"))};
    const QString base = voice.base();
    env.endpoints = [base] {
        VoiceEndpoints e;
        e.base = base;
        return e;
    };
    env.systemBus = [] { return QDBusConnection(QStringLiteral("none")); };
    return env;
}

// The same, with tokens the stand-in mints itself and no microphone: no service is needed.
inline CommandCenterController::Environment standinTokenEnvironment(const VoiceStandinProcess &voice, const QString &folder,
                                                                    VoiceModel model = VoiceModel::full)
{
    CommandCenterController::Environment env = standinEnvironment(voice, folder, model);
    const VoiceStandinProcess *minter = &voice;
    env.token = [minter](VoiceProvider p) { return std::optional<QString>(minter->token(VoiceProviders::rawValue(p))); };
    env.usesMicrophone = false;
    return env;
}

} // namespace quorvel::test
