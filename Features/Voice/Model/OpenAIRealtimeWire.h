#pragma once

// OpenAI's realtime dialect. Stateless: the provider reports speech, transcripts and
// responses itself, so each server event maps on its own.

#include "Features/Voice/Model/VoiceWire.h"

namespace quorvel {

class OpenAIRealtimeWire : public VoiceWire {
public:
    OpenAIRealtimeWire(VoiceModel model, QString voice, QString endpoint, int sampleRate = 24000)
        : VoiceWire(model, std::move(voice), std::move(endpoint), sampleRate)
    {
    }

    std::unique_ptr<VoiceWire> clone() const override { return std::make_unique<OpenAIRealtimeWire>(*this); }
    VoiceProvider provider() const override { return VoiceProvider::openAI; }
    VoiceTurnStyle style() const override { return {}; }
    double renewAfter() const override { return 3300; }

    std::optional<QNetworkRequest> request(const QString &token) const override;
    QStringList encode(const VoiceCommand &command) const override;
    QString audio(const QByteArray &pcm) const override;
    std::vector<VoiceEvent> decode(const QString &text, const QDateTime &at) override;
    std::optional<QString> failure(std::optional<int> status, const QString &reason) const override;
};

} // namespace quorvel
