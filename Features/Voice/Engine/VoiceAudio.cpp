#include "Features/Voice/Engine/VoiceAudio.h"

#include "Features/Voice/Engine/SystemSpeech.h"
#include "Features/Voice/Engine/VoiceEchoCanceller.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>

#include <cmath>
#include <deque>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Qt 6.4 does not wait for a stopped stream's last callbacks from the sound server's thread,
// which still reach its player object (a state change as the stream goes), so a player deleted
// at once was sometimes used after it was freed. A stopped player goes only once those have
// long come and gone.
void retire(std::unique_ptr<QAudioSink> &player)
{
    QAudioSink *stopped = player.release();
    if (!stopped)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(std::chrono::seconds(2), app, [stopped] { delete stopped; });
    else
        delete stopped;
}

} // namespace

// The canceller between the player, which hands it what it plays, and the microphone sink,
// which it cleans; the two may run on different threads.
struct VoiceAudio::Echo {
    QMutex lock;
    VoiceEchoCanceller canceller;
};

// What the player is given: the scheduled chunks back to back, silence when they run out, so
// that the count of frames the player took is its timeline. The chunks are pushed, and only
// what the player accepted leaves the queue: Qt's pull mode over PulseAudio drops the part of
// a read that the server's buffer has no room for at that moment, which on a busy machine lost
// tens of milliseconds of a reply and moved the timeline past what was played.
class VoiceAudio::Feed : public QObject {
public:
    Feed(std::shared_ptr<Echo> echo, QObject *parent) : QObject(parent), m_echo(std::move(echo)) {}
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
    // Writes up to `max` bytes into the player's device; what it took is served.
    void pushTo(QIODevice *out, qint64 max)
    {
        max &= ~qint64(1);
        if (max <= 0)
            return;
        QByteArray block;
        qint64 written = 0;
        {
            QMutexLocker locker(&m_lock);
            const qint64 n = std::min<qint64>(max, m_queue.size());
            block = m_queue.left(n);
            block.append(QByteArray(max - n, '\0'));
            written = std::max<qint64>(0, out->write(block)) & ~qint64(1);
            m_queue.remove(0, std::min(n, written));
            m_served += written;
        }
        // The canceller's reference: what is played, silence included, as it is played.
        if (m_echo && written > 0) {
            QMutexLocker locker(&m_echo->lock);
            m_echo->canceller.played(block.left(written));
        }
    }

private:
    std::shared_ptr<Echo> m_echo;
    mutable QMutex m_lock;
    QByteArray m_queue;
    qint64 m_served = 0;
};

VoiceAudio::VoiceAudio(QObject *parent) : QObject(parent)
{
    m_pump.setInterval(10);
    m_pump.setTimerType(Qt::PreciseTimer);
    connect(&m_pump, &QTimer::timeout, this, &VoiceAudio::pump);
}

void VoiceAudio::pump()
{
    if (!m_player || !m_output || !m_feed || m_paused)
        return;
    const QAudio::State state = m_player->state();
    if (state == QAudio::SuspendedState || state == QAudio::StoppedState)
        return;
    // The device went while the server kept the stream going elsewhere: start again from
    // what the device had played before it went.
    if (QMediaDevices::defaultAudioOutput().id() != m_device) {
        recover();
        return;
    }
    // The pump was held up until the server's buffer ran dry: its read position has moved on
    // over silence, and what is written now would land behind it and be partly dropped. All
    // that was served has played, so a new stream takes the rest from there.
    const qint64 free = m_player->bytesFree();
    const qint64 served = m_feed->servedFrames();
    if (served > 0 && free >= m_player->bufferSize() && m_clock.pendingFrames(served) > 0) {
        haltPlayer(served);
        startPlayer();
        return;
    }
    m_spoken = std::max(m_spoken, spokenPosition());
    m_feed->pushTo(m_output, free);
}

qint64 VoiceAudio::unplayedFrames()
{
    return m_feed ? m_feed->servedFrames() - spokenPosition() : 0;
}

qint64 VoiceAudio::spokenPosition()
{
    // The server's own account of what the device has played on this stream. Qt carries it
    // forward from the last timing report as if the stream had played on, so on a busy machine
    // it can run ahead: it never counts more than the server has taken from the stream.
    if (!m_player || !m_feed)
        return 0;
    return std::clamp<qint64>(m_player->processedUSecs() * kVoiceRate / 1000000, 0, heardPosition());
}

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
    m_echo.reset();
    if (usesMicrophone && m_echoCancellation) {
        auto echo = std::make_shared<Echo>();
        if (echo->canceller.isAvailable()) {
            m_echo = echo;
            m_sink->setFilter([echo](const QByteArray &pcm) {
                QMutexLocker locker(&echo->lock);
                return echo->canceller.captured(pcm);
            });
        }
    }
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
    return startPlayer();
}

std::optional<QString> VoiceAudio::startPlayer()
{
    QAudioFormat format;
    format.setSampleRate(kVoiceRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return u"Audio failed: there is no sound output."_s;
    m_feed = new Feed(m_echo, this);
    m_device = device.id();
    m_spoken = 0;
    m_player = std::make_unique<QAudioSink>(device, format);
    connect(m_player.get(), &QAudioSink::stateChanged, this, [this](QAudio::State) {
        // An underrun is no fault of the device: the stream plays on when it is fed again.
        if (m_player && m_player->error() != QAudio::NoError && m_player->error() != QAudio::UnderrunError && m_running
            && !m_paused)
            QMetaObject::invokeMethod(this, &VoiceAudio::recover, Qt::QueuedConnection);
    });
    m_output = m_player->start();
    if (!m_output || m_player->error() != QAudio::NoError)
        return u"Audio failed: the sound output did not start."_s;
    m_pump.start();
    pump();
    if (m_echo) {
        // What the player read reaches the speaker after its buffer, and the microphone a
        // little later.
        QMutexLocker locker(&m_echo->lock);
        m_echo->canceller.setDelay(int(m_player->bufferSize() / 2 * 1000 / kVoiceRate) + 20);
    }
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
        return noMicrophoneSentence();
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
        m_output = m_player->start();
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
    haltPlayer(at);
    if (m_capture) {
        m_capture->stop();
        m_capture.reset();
    }
}

void VoiceAudio::haltPlayer(qint64 at)
{
    m_clock.park(at);
    m_pump.stop();
    m_output = nullptr;
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        retire(m_player);
    }
    if (m_feed) {
        m_feed->deleteLater();
        m_feed = nullptr;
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
    // A player that works on the default device needs nothing.
    if (m_player && m_player->error() == QAudio::NoError && QMediaDevices::defaultAudioOutput().id() == m_device)
        return;
    // What the lost device held but had not played is played again on the new one, from the
    // last account of what it had played; what the moved stream played since is heard twice.
    halt(m_spoken);
    startEngine();
}

} // namespace quorvel
