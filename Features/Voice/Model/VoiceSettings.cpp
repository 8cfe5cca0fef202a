/*
 * Works out where the voice providers are reached, from the setting first and the environment
 * second, and holds the shared waiting times.
 */
#include "Features/Voice/Model/VoiceSettings.h"

using namespace Qt::StringLiterals;

namespace quorvel {

VoiceEndpoints VoiceEndpoints::fromSettings()
{
    VoiceEndpoints e;
    e.base = settings::voiceEndpointBase.value().trimmed();
    // scripts/run.sh points a first run at the voice providers' stand-in it started.
    if (e.base.isEmpty())
        e.base = qEnvironmentVariable("QUORVEL_VOICE_ENDPOINT_BASE").trimmed();
    return e;
}

// A base brings its own scheme, so wss is put only before the built-in host.
QString VoiceEndpoints::openAI() const
{
    return (base.isEmpty() ? u"wss://"_s + openAIHost : base) + u"/v1/realtime"_s;
}

QString VoiceEndpoints::gemini() const
{
    return (base.isEmpty() ? u"wss://"_s + geminiHost : base)
        + u"/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContentConstrained"_s;
}

QSet<QString> VoiceEndpoints::hosts(VoiceProvider provider) const
{
    return {provider == VoiceProvider::openAI ? openAIHost : geminiHost};
}

// One instance for the whole process; a change made through the reference reaches later readers.
VoiceTimings &VoiceTimings::current()
{
    static VoiceTimings timings;
    return timings;
}

} // namespace quorvel
