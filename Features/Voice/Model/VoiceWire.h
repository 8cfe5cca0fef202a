#pragma once

// One provider's realtime dialect behind the provider-neutral vocabulary: the opening request,
// the frames for commands and microphone audio, the events a received message means and the
// sentence for a failed connection. A wire is a value; only its decoding state changes.

#include "Protocol/VoiceRecords.h"

#include <QDateTime>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// A provider's turn rules, which the conversation obeys.
struct VoiceTurnStyle {
    // After tool outputs the provider goes on by itself, so no response is asked for.
    bool continuesAfterToolOutput = false;
    // Notes to the model wait until nobody speaks and nothing runs.
    bool notesWaitForQuiet = false;
    // The owner's speech counts as ended after this many seconds without a new speech event.
    std::optional<double> speechEndsAfter;
    bool operator==(const VoiceTurnStyle &) const = default;
};

class VoiceWire {
public:
    VoiceWire(VoiceModel model_, QString voice_, QString endpoint_, int sampleRate_)
        : model(model_), voice(std::move(voice_)), endpoint(std::move(endpoint_)), sampleRate(sampleRate_)
    {
    }
    virtual ~VoiceWire() = default;
    virtual std::unique_ptr<VoiceWire> clone() const = 0;

    virtual VoiceProvider provider() const = 0;
    virtual VoiceTurnStyle style() const = 0;
    // Seconds after which the command center renews the connection at the next quiet moment.
    virtual double renewAfter() const = 0;

    // The request that opens the WebSocket; none when the endpoint is not a usable URL.
    virtual std::optional<QNetworkRequest> request(const QString &token) const = 0;
    virtual QStringList encode(const VoiceCommand &command) const = 0;
    virtual QString audio(const QByteArray &pcm) const = 0;
    virtual std::vector<VoiceEvent> decode(const QString &text, const QDateTime &at) = 0;
    // Why the connection failed, in the owner's words; none when there is nothing specific.
    virtual std::optional<QString> failure(std::optional<int> status, const QString &reason) const = 0;

    // Set by the wire factory.
    VoiceModel model = VoiceModel::full;
    QString voice;
    QString endpoint;
    int sampleRate = 24000;
};

// The opening request's fixed parts: default cache policy, 60 s time-out, one bearer header.
QNetworkRequest voiceOpeningRequest(const QUrl &url, const QByteArray &authorization);

} // namespace quorvel
