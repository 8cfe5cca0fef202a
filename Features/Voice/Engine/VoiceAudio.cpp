#include "Features/Voice/Engine/VoiceAudio.h"

#include "Features/Voice/Engine/SystemSpeech.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>

#include <cmath>
#include <deque>

using namespace Qt::StringLiterals;

namespace quorvel {

// What the player reads: the scheduled chunks back to back, silence when they run out, so
// that the count of frames served is the player's timeline.
class VoiceAudio::Feed : public QIODevice {
public:
    explicit Feed(QObject *parent) : QIODevice(parent) { open(QIODevice::ReadOnly); }
    void append(const QByteArray &pcm)
    {
        QMutexLocker locker(&m_lock);
        m_queue.append(pcm);
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_queue.clear();
        m_served = 0;
    }
    qint64 servedFrames() const
    {
        QMutexLocker locker(&m_lock);
        return m_served / 2;
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 4800 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        max &= ~qint64(1);
        QMutexLocker locker(&m_lock);
        const qint64 n = std::min<qint64>(max, m_queue.size());
        memcpy(data, m_queue.constData(), size_t(n));
        m_queue.remove(0, n);
        memset(data + n, 0, size_t(max - n));
        m_served += max;
        return max;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    mutable QMutex m_lock;
    QByteArray m_queue;
    qint64 m_served = 0;
};

VoiceAudio::VoiceAudio(QObject *parent) : QObject(parent) {}

VoiceAudio::~VoiceAudio()
{
    stop();
}

float VoiceAudio::chunkLevel(const QByteArray &pcm)
{
    return voiceLevel(pcm);
}

VoiceAudio::Started VoiceAudio::start(bool usesMicrophone)
{
    stop();
    m_usesMicrophone = usesMicrophone;
    m_sink = new VoiceMicSink(this);
    m_clock = {};
    m_chunks.clear();
    m_lastNow = 0;
    m_muted = false;
    m_running = true;
    m_paused = false;
    if (const auto failure = startEngine()) {
        stop();
        return {nullptr, failure};
    }
    // A device that comes or goes moves the conversation to the new default.
    m_devices = connect(new QMediaDevices(this), &QMediaDevices::audioOutputsChanged, this, &VoiceAudio::recover);
    return {m_sink, std::nullopt};
}

std::optional<QString> VoiceAudio::startEngine()
{
    if (const auto failure = startCapture())
        return failure;
    QAudioFormat format;
    format.setSampleRate(kVoiceRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return u"Audio failed: there is no sound output."_s;
    m_feed = new Feed(this);
    m_player = std::make_unique<QAudioSink>(device, format);
    connect(m_player.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
        if (m_player && m_player->error() != QAudio::NoError && m_running && !m_paused)
            QMetaObject::invokeMethod(this, &VoiceAudio::recover, Qt::QueuedConnection);
    });
    m_player->start(m_feed);
    if (m_player->error() != QAudio::NoError)
        return u"Audio failed: the sound output did not start."_s;
    m_lastNow = 0;
    for (const auto &piece : m_clock.unpark()) {
        const auto it = m_chunks.find(piece.tag);
        if (it != m_chunks.end())
            schedule(it->second.mid(piece.skip * 2));
    }
    return std::nullopt;
}

std::optional<QString> VoiceAudio::startCapture()
{
    if (!m_usesMicrophone)
        return std::nullopt;
    m_capture = makeSystemSpeechCapture();
    QPointer<VoiceMicSink> sink = m_sink;
    if (m_capture->start([sink](std::span<const float> samples, double rate) {
            if (sink)
                sink->push(samples, rate);
        }))
        return u"No microphone input is available."_s;
    return std::nullopt;
}

void VoiceAudio::schedule(const QByteArray &pcm)
{
    if (m_feed && pcm.size() >= 2)
        m_feed->append(pcm.left(pcm.size() & ~qsizetype(1)));
}

qint64 VoiceAudio::playbackPosition()
{
    if (m_running && !m_paused && m_feed)
        m_lastNow = std::max(m_lastNow, m_feed->servedFrames());
    return m_lastNow;
}

qint64 VoiceAudio::outputLatency() const
{
    if (!m_player || !m_feed)
        return 0;
    // What the player took from the feed but has not handed to the sound server yet. (Its
    // processed time lags the speaker by more than that, so it cannot serve.)
    return std::max<qint64>(0, (m_player->bufferSize() - m_player->bytesFree()) / 2);
}

qint64 VoiceAudio::heardPosition()
{
    return std::max<qint64>(playbackPosition() - outputLatency(), 0);
}

qint64 VoiceAudio::pendingFrames()
{
    return m_clock.pendingFrames(playbackPosition());
}

float VoiceAudio::playingLevel()
{
    return m_clock.level(playbackPosition());
}

void VoiceAudio::play(const QByteArray &pcm, const QString &item)
{
    if (!m_running || pcm.size() < 2)
        return;
    const qint64 frames = pcm.size() / 2;
    const qint64 tag = m_nextTag++;
    m_chunks[tag] = pcm;
    m_clock.append(item, tag, frames, chunkLevel(pcm), playbackPosition());
    schedule(pcm);
    if (m_chunks.size() > 64) {
        const auto keep = m_clock.tags();
        for (auto it = m_chunks.begin(); it != m_chunks.end();)
            it = keep.contains(it->first) || it->first == tag ? std::next(it) : m_chunks.erase(it);
    }
}

std::vector<VoicePlaybackClock::Cut> VoiceAudio::cut()
{
    if (!m_running || m_clock.pendingFrames(playbackPosition()) <= 0)
        return {};
    const qint64 latency = m_usesMicrophone && !m_paused ? outputLatency() : 0;
    const qint64 heard = std::max<qint64>(playbackPosition() - latency, 0);
    auto cuts = m_clock.cut(heard);
    m_chunks.clear();
    if (m_feed) {
        // The timeline restarts at 0 with nothing queued.
        m_player->reset();
        m_feed->clear();
        m_player->start(m_feed);
        if (m_paused)
            m_player->suspend();
        m_lastNow = 0;
    }
    return cuts;
}

std::optional<VoiceSpeaking> VoiceAudio::speaking()
{
    const qint64 p = playbackPosition();
    const auto item = m_clock.item(p);
    if (!item)
        return std::nullopt;
    const auto r = m_clock.received.find(*item);
    const qint64 received = r == m_clock.received.end() ? 0 : r->second;
    return VoiceSpeaking {*item, received > 0 ? double(m_clock.heardFrames(*item, p)) / double(received) : 0};
}

void VoiceAudio::setMuted(bool muted)
{
    m_muted = muted;
    if (muted && m_sink)
        m_sink->setLive(false);
}

void VoiceAudio::pause()
{
    if (!m_running || m_paused)
        return;
    m_paused = true;
    if (m_sink)
        m_sink->setLive(false);
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    // Corking the stream keeps what the sound server holds; stopping the player would lose
    // it. The timeline stands still meanwhile, and chunks that arrive queue behind it.
    if (m_player)
        m_player->suspend();
}

std::optional<QString> VoiceAudio::resume()
{
    if (!m_running || !m_paused || !m_sink)
        return std::nullopt;
    m_paused = false;
    if (!m_player)
        return startEngine();
    if (const auto failure = startCapture())
        return failure;
    m_player->resume();
    return std::nullopt;
}

void VoiceAudio::halt(qint64 at)
{
    m_clock.park(at);
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player.reset();
    }
    if (m_feed) {
        m_feed->deleteLater();
        m_feed = nullptr;
    }
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
    m_lastNow = 0;
}

void VoiceAudio::stop()
{
    if (!m_running && !m_sink)
        return;
    const qint64 p = playbackPosition();
    m_running = false;
    m_paused = false;
    disconnect(m_devices);
    if (m_sink) {
        m_sink->finish();
        m_sink->deleteLater();
        m_sink = nullptr;
    }
    m_chunks.clear();
    halt(p);
}

void VoiceAudio::recover()
{
    if (!m_running || m_paused || !m_sink)
        return;
    // What the lost device held but had not played is played again on the new one.
    halt(heardPosition());
    startEngine();
}

} // namespace quorvel
