#pragma once

// Google's Gemini Live dialect. The provider reports no start or end of the owner's speech, no
// item ids and no response start, so the wire keeps a small turn state and infers them from
// the order and timing of the messages.

#include "Features/Voice/Model/VoiceWire.h"

namespace quorvel {

class GeminiLiveWire : public VoiceWire {
public:
    struct Words {
        QString item;
        QString text;
        QDateTime lastHeard;
    };
    struct Reply {
        QString item;
        QString text;
        bool interrupted = false;
    };

    GeminiLiveWire(VoiceModel model, QString voice, QString endpoint, int sampleRate = 24000)
        : VoiceWire(model, std::move(voice), std::move(endpoint), sampleRate)
    {
    }

    std::unique_ptr<VoiceWire> clone() const override { return std::make_unique<GeminiLiveWire>(*this); }
    VoiceProvider provider() const override { return VoiceProvider::gemini; }
    VoiceTurnStyle style() const override { return {true, true, kGap}; }
    double renewAfter() const override { return 480; }

    std::optional<QNetworkRequest> request(const QString &token) const override;
    QStringList encode(const VoiceCommand &command) const override;
    QString audio(const QByteArray &pcm) const override;
    std::vector<VoiceEvent> decode(const QString &text, const QDateTime &at) override;
    std::optional<QString> failure(std::optional<int> status, const QString &reason) const override;

    // Turn state, changed only by decode.
    qint64 count = 0;
    std::optional<Words> words;
    std::optional<QDateTime> ownerSpoke;
    std::optional<Reply> reply;
    bool afterToolCall = false;
    std::optional<VoiceUsage> usage;

private:
    // Seconds of silence after which the owner's words count as ended.
    static constexpr double kGap = 8.0;
    using Events = std::vector<VoiceEvent>;

    void serverContent(const VoiceJSON &c, const QDateTime &at, Events &out);
    void toolCall(const VoiceJSON &t, const QDateTime &at, Events &out);
    void startReply(const QDateTime &at, Events &out);
    void finishReply(bool completed, std::vector<VoiceToolCall> calls, Events &out);
    void beginWords(const QDateTime &at, bool announce, Events &out);
    void finishWords(Events &out);
    void hearOwner(const QString &t, const QDateTime &at, Events &out);
    void turnComplete(const QDateTime &at, Events &out);
};

} // namespace quorvel
