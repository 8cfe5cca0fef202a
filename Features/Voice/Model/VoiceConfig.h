#pragma once

// The spoken command center's shared values: which provider answers and which model was
// chosen for each (kept in the settings as a JSON text), the one phase every view draws
// from, and which reply item is being heard.

#include "Features/System/Model/Setting.h"
#include "Protocol/VoiceRecords.h"

#include <QString>

#include <map>
#include <optional>
#include <variant>

namespace quorvel {

namespace settings {
// Every voice setting's key starts so (a reset keeps them all).
inline constexpr const char *voiceKeyPrefix = "quorvel.talk.";
// The voice choice as VoiceConfig::encoded() writes it.
inline const Setting<QVariant> voiceConfig {"quorvel.talk.config", QVariant()};
// The one model an older build kept; read only while the new key is absent.
inline const Setting<QString> voiceOldModel {"quorvel.talk.model", QString()};
} // namespace settings

struct VoiceConfig {
    std::optional<VoiceProvider> provider;
    std::map<VoiceProvider, VoiceModel> models;

    static VoiceConfig load(const SettingsStore &store);
    // What cannot be read is left empty.
    static VoiceConfig fromText(const QString &text);
    QString encoded() const;
    // OpenAI until the person picks one: the settings sheet shows it as chosen, so the
    // circle uses it too.
    VoiceProvider chosenProvider() const { return provider.value_or(VoiceProvider::openAI); }
    // The model stored for the chosen provider, or that provider's first.
    VoiceModel model() const;

    bool operator==(const VoiceConfig &) const = default;
};

enum class VoicePhaseKind { failed, ready, connecting, listening, thinking, speaking, paused };

// What a conversation that could not start without a microphone says; its heading names the cause.
inline QString noMicrophoneSentence() { return QStringLiteral("No microphone input is available."); }

// What the spoken conversation is doing; the message belongs to a failure only.
struct VoicePhase {
    using Simple = VoicePhaseKind;
    struct Failed {
        QString message;
        bool operator==(const Failed &) const = default;
    };
    VoicePhaseKind kind = VoicePhaseKind::ready;
    QString message;

    VoicePhase() = default;
    VoicePhase(VoicePhaseKind kind_, QString message_ = {}) : kind(kind_), message(std::move(message_)) {}
    VoicePhase(Failed failed) : kind(VoicePhaseKind::failed), message(std::move(failed.message)) {}

    // A conversation lives from connecting to paused; ready and failed are at rest.
    bool isLive() const { return kind != VoicePhaseKind::ready && kind != VoicePhaseKind::failed; }
    bool operator==(const VoicePhase &) const = default;
};

// The heading of a failed conversation names what failed: a missing microphone is no failure
// to connect.
inline QString failureHeading(const VoicePhase &phase)
{
    return phase.message == noMicrophoneSentence() ? QStringLiteral("No microphone") : QStringLiteral("Couldn't connect");
}

// The reply item being played and the share of its received audio heard so far.
struct VoiceSpeaking {
    QString item;
    double share = 0;
    bool operator==(const VoiceSpeaking &) const = default;
};

} // namespace quorvel
