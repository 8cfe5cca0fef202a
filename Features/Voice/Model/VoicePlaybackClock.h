#pragma once

// The plain logic beneath the conversation's audio: the resampler that turns the
// microphone's float samples at the hardware rate into 24 kHz PCM16, and the playback clock
// that maps each reply item's audio to positions on the player's timeline, so that a
// barge-in truncates the reply at what the owner actually heard. Positions count 24 kHz
// frames; milliseconds are frames * 1000 / 24000, truncated.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quorvel {

inline constexpr int kVoiceRate = 24000;

inline qint64 voiceMs(qint64 frames)
{
    return frames * 1000 / kVoiceRate;
}

class VoiceResampler {
public:
    // PCM16 little-endian at the target rate; the state carries across buffers of one rate.
    QByteArray process(std::span<const float> samples, double sourceRate);

    // The conversation's 24 kHz; the speech recognizer takes 16 kHz through the same path.
    double targetRate = kVoiceRate;

    double sourceRate = 0;
    float sum = 0;
    double weight = 0;
    // Read position into the next buffer when up-sampling; -1 is the previous buffer's last.
    double position = 0;
    float previous = 0;
};

// A float sample as PCM16: NaN is 0, clamped to -1..1, negatives scaled by 32768.
qint16 voiceSample(float v);

// The sum of the squared samples of PCM16 (as -1..1), and their root mean square.
double voiceEnergy(const QByteArray &pcm);
float voiceLevel(const QByteArray &pcm);

struct VoicePlaybackClock {
    struct Segment {
        QString item;
        qint64 tag = 0;
        // Frames at the chunk's start already played before a halt.
        qint64 skip = 0;
        qint64 start = 0;
        qint64 frames = 0;
        float level = 0;
        bool operator==(const Segment &) const = default;
    };
    struct Cut {
        QString item;
        qint64 heardMs = 0;
        qint64 receivedMs = 0;
        bool operator==(const Cut &) const = default;
    };
    struct Piece {
        qint64 tag = 0;
        qint64 skip = 0;
        bool operator==(const Piece &) const = default;
    };

    std::vector<Segment> segments;
    // Present while the timeline is halted: the unplayed rests, each with start 0.
    std::optional<std::vector<Segment>> parked;
    std::map<QString, qint64> finished;
    std::map<QString, qint64> received;
    qint64 end = 0;
    qint64 playedBefore = 0;

    void prune(qint64 through);
    void park(qint64 at);
    std::vector<Piece> unpark();
    QSet<qint64> tags() const;
    qint64 pendingFrames(qint64 at) const;
    qint64 playedFrames(qint64 at) const;
    float level(qint64 at) const;
    std::optional<QString> item(qint64 at) const;
    qint64 heardFrames(const QString &item, qint64 at) const;
    std::vector<Cut> cut(qint64 at);

    // Lays a chunk of an item on the timeline at the position (or parks it while halted).
    void append(const QString &item, qint64 tag, qint64 frames, float level, qint64 at);

    bool operator==(const VoicePlaybackClock &) const = default;

private:
    static qint64 playedPart(const Segment &s, qint64 at);
};

} // namespace quorvel
