#pragma once

// Speech to text for dictation. A recognizer works in tasks, each with partial results and a
// final one (an error counts as final); the transcriber keeps one dictation going across the
// ends of tasks on the same audio and merges their results into one growing transcript. When
// the caller stops, the microphone stops at once and the last words get 1.5 s to arrive.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quorvel {

// The text of all closed recognition segments and the latest partial of the open one.
struct TranscriptAccumulator {
    QString committed;
    QString current;

    QString text() const;
    void absorb(const QString &partial);
    // Lower-cased, split at white space, punctuation trimmed from both ends, empties dropped.
    static QStringList words(const QString &text);
    // A partial that starts over rather than extending the current text.
    static bool looksLikeRestart(const QString &old, const QString &partial);
    bool operator==(const TranscriptAccumulator &) const = default;
};

// A speech recognizer: one task at a time, fed the captured audio.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual bool isAvailable() const = 0;
    // Results of the task started under `task` come through onResult, on the main thread.
    virtual void startTask(qint64 task) = 0;
    virtual void cancelTask() = 0;
    // Mono float samples at their capture rate; on the capture thread.
    virtual void append(std::span<const float> samples, double rate) = 0;
    // No more audio comes for the current task: it should give its final result.
    virtual void endAudio() = 0;

    std::function<void(qint64 task, std::optional<QString> text, bool isFinal)> onResult;
};

// The microphone for dictation.
class SpeechCapture {
public:
    virtual ~SpeechCapture() = default;
    // Starts delivering buffers to `sink` (on the capture thread); the sentence when it cannot.
    virtual std::optional<QString> start(std::function<void(std::span<const float>, double)> sink) = 0;
    virtual void stop() = 0;
};

// One run's texts: each is the whole transcript so far; `ended` comes once, last.
class TranscriptStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isEnded() const { return m_ended; }
signals:
    void text(const QString &text);
    void ended();

private:
    friend class SpeechTranscriber;
    bool m_ended = false;
};

class SpeechTranscriber : public QObject {
    Q_OBJECT

public:
    using Stream = TranscriptStream;

    static constexpr double kRestartAfter = 1.0;
    static constexpr double kFlushAfter = 1.5;

    SpeechTranscriber(std::unique_ptr<SpeechRecognizer> recognizer, std::unique_ptr<SpeechCapture> capture,
        QObject *parent = nullptr);
    ~SpeechTranscriber() override;

    // Ends an open run first. The stream, or the sentence for the person.
    struct Started {
        QPointer<Stream> stream;
        std::optional<QString> failure;
    };
    Started start();
    void endAudio();
    bool isListening() const { return m_listening; }
    const TranscriptAccumulator &transcript() const { return m_transcript; }

    // Seconds on a monotonic clock; tests drive it.
    std::function<double()> now;

private:
    void startTask();
    void result(qint64 task, std::optional<QString> text, bool isFinal);
    void stopAudio();
    void finish();

    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<SpeechCapture> m_capture;
    // The capture thread feeds the recognizer only while this is set.
    std::shared_ptr<std::atomic<bool>> m_feeding = std::make_shared<std::atomic<bool>>(false);
    qint64 m_taskID = 0;
    double m_taskStartedAt = -1e300;
    TranscriptAccumulator m_transcript;
    QPointer<Stream> m_stream;
    bool m_listening = false;
    bool m_audioRunning = false;
    QTimer m_flush;
};

} // namespace quorvel
