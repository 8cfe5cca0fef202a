#pragma once

// The sound of the spoken conversation: the microphone as 24 kHz PCM16 chunks through a
// VoiceMicSink, the reply audio played in the same format, and an exact account of how much
// of each reply item left the speaker, so that a barge-in truncates the reply there. The
// player keeps running on silence while nothing is queued, so its position is a clock.

#include "Features/Voice/Model/SpeechTranscriber.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceMicSink.h"
#include "Features/Voice/Model/VoicePlaybackClock.h"

#include <QAudioSink>
#include <QIODevice>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

namespace quorvel {

class VoiceAudio : public QObject {
    Q_OBJECT
public:
    explicit VoiceAudio(QObject *parent = nullptr);
    ~VoiceAudio() override;

    struct Started {
        QPointer<VoiceMicSink> sink;
        std::optional<QString> failure;
    };
    Started start(bool usesMicrophone);
    void play(const QByteArray &pcm, const QString &item);
    std::vector<VoicePlaybackClock::Cut> cut();
    std::optional<VoiceSpeaking> speaking();
    qint64 playbackPosition();
    qint64 pendingFrames();
    float playingLevel();
    void setMuted(bool muted);
    void pause();
    std::optional<QString> resume();
    void stop();

    // Echo cancellation of the microphone with the played reply as its reference (on unless
    // turned off); takes effect at the next start.
    void setEchoCancellation(bool on) { m_echoCancellation = on; }
    bool echoCancellation() const { return m_echoCancellation; }

    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    // Frames rendered but not yet heard: those still in the player's buffer.
    qint64 outputLatency() const;
    // Frames the player took that the device has not played yet, by the sound server's account:
    // what a device that goes away takes with it.
    qint64 unplayedFrames();
    // The playback position less that latency: what has left the speaker.
    qint64 heardPosition();

    static float chunkLevel(const QByteArray &pcm);

private:
    class Feed;
    struct Echo;
    std::optional<QString> startEngine();
    std::optional<QString> startCapture();
    std::optional<QString> startPlayer();
    void halt(qint64 at);
    void haltPlayer(qint64 at);
    void schedule(const QByteArray &pcm);
    void recover();
    void pump();
    qint64 spokenPosition();

    std::unique_ptr<SpeechCapture> m_capture;
    std::unique_ptr<QAudioSink> m_player;
    Feed *m_feed = nullptr;
    // The player's device in push mode, filled from the feed on `m_pump`.
    QIODevice *m_output = nullptr;
    QTimer m_pump;
    // The device the player opened, and the last position it was known to have played: when
    // the sound server takes the device away it moves the stream on and loses what the device
    // held, so only this figure tells where the owner stopped hearing.
    QByteArray m_device;
    qint64 m_spoken = 0;
    VoicePlaybackClock m_clock;
    std::map<qint64, QByteArray> m_chunks;
    qint64 m_nextTag = 0;
    QPointer<VoiceMicSink> m_sink;
    bool m_usesMicrophone = false;
    qint64 m_lastNow = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_muted = false;
    QMetaObject::Connection m_devices;
    bool m_echoCancellation = true;
    std::shared_ptr<Echo> m_echo;
};

} // namespace quorvel
