/*
 * Turns microphone sound into text. SystemCapture reads the default input and hands its first
 * channel to a sink; Pocketsphinx queues what append() is given and decodes it on a worker. Once
 * the model is loaded, the public calls only change state under m_lock and wake run(), and results
 * come back through post(). A task goes from startTask() through append() to one final result,
 * unless it is cancelled or replaced before that.
 */
#include "Features/Voice/Engine/SystemSpeech.h"

#include "Features/Voice/Model/VoicePlaybackClock.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QWaitCondition>

#include <pocketsphinx.h>

#include <atomic>
#include <deque>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

const QString kNoMicrophone = u"This computer has no microphone to listen with."_s;

// ---- the recognizer ------------------------------------------------------------------------------

// One decoder on one worker thread. Audio is resampled to 16 kHz on the capture side and
// queued; the worker decodes it, reports the hypothesis as a partial every 0.3 s of audio,
// and ends a task with a final result when speech is followed by silence or the audio ends.
class Pocketsphinx final : public SpeechRecognizer {
public:
    // The model is loaded at the first dictation, not when the application starts.
    explicit Pocketsphinx(const QString &folder) : m_folder(folder)
    {
        m_resampler.targetRate = 16000;
    }
    // Loading is tried once: after a failure m_failed makes later calls return false without
    // reading the model again. The worker starts only when there is a decoder, so run() uses
    // m_decoder without a check.
    bool load()
    {
        if (m_decoder || m_failed)
            return m_decoder != nullptr;
        const QByteArray hmm = (m_folder + u"/en-us"_s).toLocal8Bit();
        const QByteArray lm = (m_folder + u"/en-us.lm.bin"_s).toLocal8Bit();
        const QByteArray dict = (m_folder + u"/cmudict-en-us.dict"_s).toLocal8Bit();
        m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
            dict.constData(), "-logfn", "/dev/null", nullptr);
        if (m_config)
            m_decoder = ps_init(m_config);
        m_failed = !m_decoder;
        if (m_decoder) {
            m_worker.reset(QThread::create([this] { run(); }));
            m_worker->setObjectName(QStringLiteral("dictation"));
            m_worker->start();
        }
        return m_decoder != nullptr;
    }
    // The inner scope releases m_lock before wait(); if it were still held, the worker could not
    // return from its own wait and would never end. The decoder is freed after that, since run()
    // uses it to the last.
    ~Pocketsphinx() override
    {
        {
            QMutexLocker locker(&m_lock);
            m_quit = true;
            m_wake.wakeAll();
        }
        if (m_worker)
            m_worker->wait();
        if (m_decoder)
            ps_free(m_decoder);
        if (m_config)
            cmd_ln_free_r(m_config);
    }

    bool isAvailable() const override
    {
        // Until the first load the model's mdef file is taken as a sign that the model is there;
        // after a failed load the answer stays false.
        return m_decoder || (!m_failed && QFileInfo::exists(m_folder + u"/en-us/mdef"_s));
    }

    void startTask(qint64 task) override
    {
        if (!load())
            return;
        QMutexLocker locker(&m_lock);
        m_queue.clear();
        m_task = task;
        // Wakes the worker even while the queue is empty, so the utterance can open before the
        // first sound arrives.
        m_fresh = true;
        m_ended = false;
        m_wake.wakeAll();
    }
    // A result already under way can still reach onResult with the old task number. The open
    // utterance is left to the worker, which ends it at the next task or on quitting.
    void cancelTask() override
    {
        QMutexLocker locker(&m_lock);
        m_queue.clear();
        m_task = 0;
    }
    void append(std::span<const float> samples, double rate) override
    {
        QMutexLocker locker(&m_lock);
        if (!m_task)
            return;
        m_queue.push_back(m_resampler.process(samples, rate));
        m_wake.wakeAll();
    }
    void endAudio() override
    {
        QMutexLocker locker(&m_lock);
        m_ended = true;
        m_wake.wakeAll();
    }

private:
    void post(qint64 task, std::optional<QString> text, bool isFinal)
    {
        // Queued to m_home, so onResult runs on the thread where the recognizer was made. Calls
        // still waiting are dropped when m_home is destroyed.
        QMetaObject::invokeMethod(&m_home, [this, task, text, isFinal] {
            if (onResult)
                onResult(task, text, isFinal);
        }, Qt::QueuedConnection);
    }

    void run()
    {
        qint64 decoding = 0;
        qint64 samplesSincePartial = 0;
        bool heardSpeech = false;
        for (;;) {
            QByteArray pcm;
            bool ended = false;
            qint64 task = 0;
            {
                QMutexLocker locker(&m_lock);
                // Wakes for quitting, for audio, for a new task, or for the end of audio of the
                // utterance now open. Without the comparison with decoding, an end mark with no
                // open utterance would keep the loop spinning.
                while (!m_quit && m_queue.empty() && !(m_ended && m_task && m_task == decoding) && !(m_fresh && m_task))
                    m_wake.wait(&m_lock);
                if (m_quit)
                    break;
                task = m_task;
                if (m_fresh) {
                    m_fresh = false;
                    // A task cancelled or replaced midway has left its utterance open, and it must
                    // be ended before another can start.
                    if (decoding)
                        ps_end_utt(m_decoder);
                    ps_start_utt(m_decoder);
                    decoding = task;
                    heardSpeech = false;
                    samplesSincePartial = 0;
                }
                if (!m_queue.empty()) {
                    pcm = m_queue.front();
                    m_queue.pop_front();
                }
                ended = m_ended && m_queue.empty();
            }
            // Chunks still queued after a final result arrive here with task 0 and are dropped.
            if (!task || task != decoding)
                continue;
            if (!pcm.isEmpty()) {
                // Runs without the lock, so append() need not wait for the decoder. The count is
                // in 16-bit samples, half the number of bytes.
                ps_process_raw(m_decoder, reinterpret_cast<const int16 *>(pcm.constData()), size_t(pcm.size() / 2), FALSE, FALSE);
                samplesSincePartial += pcm.size() / 2;
                const bool inSpeech = ps_get_in_speech(m_decoder);
                // Remembered for the whole task, so that silence before the first words does not
                // end it.
                heardSpeech = heardSpeech || inSpeech;
                // With chunks of 1600 samples every third one gives a partial. The count goes back
                // to 0 even if there is no hypothesis yet.
                if (samplesSincePartial >= 4800) {
                    samplesSincePartial = 0;
                    if (const char *hyp = ps_get_hyp(m_decoder, nullptr))
                        post(task, QString::fromUtf8(hyp), false);
                }
                // Speech followed by silence closes the segment; the transcriber starts the next.
                if (heardSpeech && !inSpeech)
                    ended = true;
            }
            if (ended) {
                // Ended before the hypothesis is read, so that the final text covers the whole
                // utterance. With no hypothesis the final result carries no text.
                ps_end_utt(m_decoder);
                const char *hyp = ps_get_hyp(m_decoder, nullptr);
                post(task, hyp ? std::optional<QString>(QString::fromUtf8(hyp)) : std::nullopt, true);
                QMutexLocker locker(&m_lock);
                // startTask() may have set a newer number since this round began, and that one
                // must stay.
                if (m_task == task)
                    m_task = 0;
                decoding = 0;
                m_ended = false;
            }
        }
        if (decoding)
            ps_end_utt(m_decoder);
    }

    QString m_folder;
    bool m_failed = false;
    cmd_ln_t *m_config = nullptr;
    ps_decoder_t *m_decoder = nullptr;
    QObject m_home;
    std::unique_ptr<QThread> m_worker;
    // Guards the queue, the resampler, the task number and the fresh, ended and quit flags.
    QMutex m_lock;
    QWaitCondition m_wake;
    std::deque<QByteArray> m_queue;
    VoiceResampler m_resampler;
    qint64 m_task = 0;
    bool m_fresh = false;
    bool m_ended = false;
    bool m_quit = false;
};

// ---- the capture ---------------------------------------------------------------------------------

// Channel 0 of a buffer in the device's own format, as floats.
std::vector<float> channelZero(const QByteArray &bytes, const QAudioFormat &format)
{
    const int channels = std::max(1, format.channelCount());
    const int bytesPerSample = format.bytesPerSample();
    if (bytesPerSample <= 0)
        return {};
    // A frame holds one sample of each channel: 16-bit stereo takes 4 bytes, so 1920 bytes are 480
    // frames. Bytes short of a whole frame are left out.
    const qsizetype frames = bytes.size() / (bytesPerSample * channels);
    std::vector<float> out(static_cast<size_t>(frames));
    const char *data = bytes.constData();
    for (qsizetype i = 0; i < frames; ++i)
        out[size_t(i)] = format.normalizedSampleValue(data + i * bytesPerSample * channels);
    return out;
}

} // namespace

QString microphoneFailure(QAudio::Error error)
{
    QString why;
    switch (error) {
    case QAudio::NoError:
    case QAudio::OpenError:
        why = u"the sound system would not open it."_s;
        break;
    case QAudio::IOError:
        why = u"its sound could not be read."_s;
        break;
    case QAudio::UnderrunError:
        why = u"its sound stopped coming."_s;
        break;
    case QAudio::FatalError:
        why = u"the sound system stopped working."_s;
        break;
    }
    return u"Microphone failed: "_s + why;
}

namespace {

class SystemCapture final : public SpeechCapture {
public:
    std::optional<QString> start(std::function<void(std::span<const float>, double)> sink) override
    {
        stop();
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return kNoMicrophone;
        const QAudioFormat format = device.preferredFormat();
        if (format.sampleRate() <= 0 || format.channelCount() <= 0)
            return kNoMicrophone;
        m_source = std::make_unique<QAudioSource>(device, format);
        QIODevice *io = m_source->start();
        if (!io || m_source->error() != QAudio::NoError) {
            // The microphone is there; it would not start, which is not the same trouble.
            const QAudio::Error error = m_source->error() != QAudio::NoError ? m_source->error() : QAudio::OpenError;
            m_source.reset();
            return microphoneFailure(error);
        }
        const double rate = format.sampleRate();
        // The handler outlives this call and so holds copies of the format, the rate and the sink.
        // Its connection ends when io is destroyed.
        QObject::connect(io, &QIODevice::readyRead, io, [io, format, rate, sink] {
            const auto samples = channelZero(io->readAll(), format);
            if (!samples.empty())
                sink(samples, rate);
        });
        return std::nullopt;
    }
    void stop() override
    {
        if (m_source) {
            m_source->stop();
            m_source.reset();
        }
    }

private:
    std::unique_ptr<QAudioSource> m_source;
};

} // namespace

// An empty folder name selects the folder set at build time by QUORVEL_SPEECH_MODEL.
std::unique_ptr<SpeechRecognizer> makePocketsphinxRecognizer(QString modelFolder)
{
    return std::make_unique<Pocketsphinx>(modelFolder.isEmpty() ? QStringLiteral(QUORVEL_SPEECH_MODEL) : modelFolder);
}

std::unique_ptr<SpeechCapture> makeSystemSpeechCapture()
{
    return std::make_unique<SystemCapture>();
}

SpeechTranscriber *makeSystemTranscriber(QObject *parent)
{
    return new SpeechTranscriber(makePocketsphinxRecognizer(), makeSystemSpeechCapture(), parent);
}

} // namespace quorvel
