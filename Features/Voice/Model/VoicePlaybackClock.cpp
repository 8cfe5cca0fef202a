/*
 * Converts float audio to 16-bit PCM at the target rate and keeps count of which queued frames
 * have been played. The clock lays segments along a frame timeline, and callers pass their current
 * position on it as `at`. Parking takes the unplayed rests off that timeline and unparking lays
 * them out again from frame 0, so positions must then count from there. Frames that leave the
 * segment list by being played move into running totals, which keeps the played and heard counts
 * continuous.
 */
#include "Features/Voice/Model/VoicePlaybackClock.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace quorvel {

// ---- resampler ---------------------------------------------------------------------------------

qint16 voiceSample(float v)
{
    // NaN would pass through the clamp unchanged and has no defined integer value.
    if (std::isnan(v))
        return 0;
    v = std::clamp(v, -1.0f, 1.0f);
    // The two sides scale differently because qint16 is asymmetric: -1 becomes -32768 and 1
    // becomes 32767.
    const double scaled = v < 0 ? double(v) * 32768.0 : double(v) * 32767.0;
    return qint16(std::lround(scaled));
}

double voiceEnergy(const QByteArray &pcm)
{
    double sum = 0;
    // A lone byte at the end is ignored.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const double v = qFromLittleEndian<qint16>(pcm.constData() + i) / 32768.0;
        sum += v * v;
    }
    return sum;
}

float voiceLevel(const QByteArray &pcm)
{
    const qsizetype n = pcm.size() / 2;
    return n < 1 ? 0.0f : float(std::sqrt(voiceEnergy(pcm) / double(n)));
}

QByteArray VoiceResampler::process(std::span<const float> samples, double rate)
{
    if (rate <= 0 || samples.empty())
        return {};
    // The partial box and the read position are measured in samples of the old rate, so they are
    // dropped when it changes.
    if (rate != sourceRate) {
        sum = 0;
        weight = 0;
        position = 0;
        previous = 0;
        sourceRate = rate;
    }
    const double ratio = rate / targetRate;
    QByteArray out;
    out.reserve(qsizetype((double(samples.size()) / ratio + 2.0) * 2));
    const auto emitSample = [&out](float v) {
        const qint16 s = qToLittleEndian(voiceSample(v));
        out.append(reinterpret_cast<const char *>(&s), 2);
    };
    if (ratio > 1) {
        // Box average over `ratio` input samples per output sample.
        double w = weight;
        for (const float x : samples) {
            const double rest = ratio - w;
            // An input sample that crosses the box edge is split between two outputs. With ratio
            // 1.5 the first output is (x1 + 0.5 * x2) / 1.5, and the other half of x2 opens the
            // next box; sum and weight carry an unfinished box into the next buffer.
            if (rest > 1) {
                sum += x;
                w += 1;
            } else {
                emitSample(float((x * rest + sum) / ratio));
                sum = float(x * (1 - rest));
                w = 1 - rest;
            }
            weight = w;
        }
        return out;
    }
    // Linear interpolation; index -1 is the previous buffer's last sample.
    const auto count = qint64(samples.size());
    double pos = position;
    for (;;) {
        const auto i = qint64(std::floor(pos));
        // Interpolation needs the right-hand neighbour, so the last sample waits for the next
        // buffer. With ratio 0.5 and four samples the loop stops at 3, position becomes -1, and
        // the next call starts from `previous`.
        if (i + 1 >= count)
            break;
        const float a = i < 0 ? previous : samples[size_t(i)];
        const float b = samples[size_t(i + 1)];
        emitSample(float(a + (b - a) * (pos - double(i))));
        pos += ratio;
    }
    position = pos - double(count);
    previous = samples.back();
    return out;
}

// ---- playback clock ----------------------------------------------------------------------------

qint64 VoicePlaybackClock::playedPart(const Segment &s, qint64 at)
{
    // Clamped to the segment: with start 100 and 50 frames, position 90 gives 0, 120 gives 20 and
    // 200 gives 50.
    return std::min(std::max<qint64>(at - s.start, 0), s.frames);
}

void VoicePlaybackClock::prune(qint64 through)
{
    // Segments lie in playing order, so the first unfinished one ends the search.
    while (!segments.empty() && segments.front().start + segments.front().frames <= through) {
        finished[segments.front().item] += segments.front().frames;
        playedBefore += segments.front().frames;
        segments.erase(segments.begin());
    }
}

void VoicePlaybackClock::park(qint64 at)
{
    // A second park must not run, as it would replace the saved rests with an empty list.
    if (parked)
        return;
    std::vector<Segment> rests;
    for (const Segment &s : segments) {
        const qint64 played = playedPart(s, at);
        finished[s.item] += played;
        playedBefore += played;
        // A segment of 100 frames with 30 played leaves a rest of 70 that skips 30; its start of 0
        // is set properly by unpark.
        if (played < s.frames)
            rests.push_back({s.item, s.tag, s.skip + played, 0, s.frames - played, s.level});
    }
    end = 0;
    segments.clear();
    parked = std::move(rests);
}

std::vector<VoicePlaybackClock::Piece> VoicePlaybackClock::unpark()
{
    if (!parked)
        return {};
    // The exchange also ends the parked state; an empty list would still count as parked.
    std::vector<Segment> laid = *std::exchange(parked, std::nullopt);
    std::vector<Piece> pieces;
    qint64 at = 0;
    for (Segment &s : laid) {
        s.start = at;
        at += s.frames;
        // Tells the caller which buffer to queue again and how many of its frames to leave out.
        pieces.push_back({s.tag, s.skip});
    }
    segments = std::move(laid);
    end = at;
    return pieces;
}

QSet<qint64> VoicePlaybackClock::tags() const
{
    QSet<qint64> out;
    for (const Segment &s : segments)
        out.insert(s.tag);
    if (parked)
        for (const Segment &s : *parked)
            out.insert(s.tag);
    return out;
}

qint64 VoicePlaybackClock::pendingFrames(qint64 at) const
{
    qint64 pending = 0;
    for (const Segment &s : segments)
        pending += s.frames - playedPart(s, at);
    if (parked)
        for (const Segment &s : *parked)
            pending += s.frames;
    return pending;
}

qint64 VoicePlaybackClock::playedFrames(qint64 at) const
{
    qint64 played = playedBefore;
    for (const Segment &s : segments)
        played += playedPart(s, at);
    return played;
}

float VoicePlaybackClock::level(qint64 at) const
{
    if (parked)
        return 0;
    for (const Segment &s : segments)
        if (s.start <= at && at < s.start + s.frames)
            return s.level;
    return 0;
}

std::optional<QString> VoicePlaybackClock::item(qint64 at) const
{
    if (parked) {
        if (parked->empty())
            return std::nullopt;
        // While parked, `at` is ignored and the first waiting rest is the current item.
        return parked->front().item;
    }
    for (const Segment &s : segments)
        if (playedPart(s, at) < s.frames)
            return s.item;
    return std::nullopt;
}

qint64 VoicePlaybackClock::heardFrames(const QString &item, qint64 at) const
{
    const auto f = finished.find(item);
    qint64 heard = f == finished.end() ? 0 : f->second;
    for (const Segment &s : segments)
        if (s.item == item)
            heard += playedPart(s, at);
    return heard;
}

std::vector<VoicePlaybackClock::Cut> VoicePlaybackClock::cut(qint64 at)
{
    // These pointers reach into both lists, so they must be used up before the lists are cleared
    // below.
    std::vector<const Segment *> open;
    for (const Segment &s : segments)
        if (playedPart(s, at) < s.frames)
            open.push_back(&s);
    if (parked)
        for (const Segment &s : *parked)
            open.push_back(&s);
    std::vector<Cut> cuts;
    QSet<QString> seen;
    for (const Segment *s : open) {
        if (seen.contains(s->item))
            continue;
        seen.insert(s->item);
        const auto r = received.find(s->item);
        cuts.push_back({s->item, voiceMs(heardFrames(s->item, at)), voiceMs(r == received.end() ? 0 : r->second)});
    }
    // Order matters: heardFrames and playedFrames add the totals to the segments' played parts, so
    // they must run before `finished` is raised and the segments go, or frames would be counted
    // twice or lost.
    playedBefore = playedFrames(at);
    for (const Segment &s : segments)
        finished[s.item] += playedPart(s, at);
    segments.clear();
    // Emptied but not reset, so the clock stays parked and later audio still waits for unpark.
    if (parked)
        parked->clear();
    end = 0;
    return cuts;
}

void VoicePlaybackClock::append(const QString &item, qint64 tag, qint64 frames, float level, qint64 at)
{
    received[item] += frames;
    if (parked) {
        parked->push_back({item, tag, 0, 0, frames, level});
        return;
    }
    prune(at);
    // Audio follows the last segment, or starts now if playback ran dry: with end 100, position 60
    // gives start 100 and position 150 gives 150.
    const qint64 start = std::max(at, end);
    segments.push_back({item, tag, 0, start, frames, level});
    end = start + frames;
}

} // namespace quorvel
