#pragma once

// Where the voice providers are reached and how long the voice code waits. Tests point the
// endpoints at a loopback stand-in through the one setting and shorten the clocks here.

#include "Features/System/Model/Setting.h"
#include "Protocol/VoiceRecords.h"

#include <QSet>
#include <QString>

#include <chrono>

namespace quorvel {

namespace settings {
// Where both voice providers are reached instead of their own hosts (tests, the stand-in).
inline const Setting<QString> voiceEndpointBase {"voice/endpointBase", QString()};
} // namespace settings

struct VoiceEndpoints {
    // The providers' own API hosts: the only remote hosts the voice socket connects to.
    QString openAIHost = QStringLiteral("api.openai.com");
    QString geminiHost = QStringLiteral("generativelanguage.googleapis.com");
    // settings::voiceEndpointBase (scheme, host and port, such as "ws://127.0.0.1:4711"):
    // when set, both providers' paths are reached there instead.
    QString base;

    static VoiceEndpoints fromSettings();

    QString openAI() const;
    QString gemini() const;
    QSet<QString> hosts(VoiceProvider provider) const;
};

struct VoiceTimings {
    // The socket's keep-alive ping.
    std::chrono::milliseconds ping {20000};
    // An opening handshake that has not finished by then fails.
    std::chrono::milliseconds handshake {60000};
    // Token and key requests to a computer's service.
    std::chrono::milliseconds answer {14000};

    static VoiceTimings &current();
};

} // namespace quorvel
