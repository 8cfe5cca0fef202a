/*
 * Keeps one dictation running over a chain of recognizer tasks. start opens a stream and the
 * microphone, result folds each partial into the transcript and emits the whole text, and a final
 * result either begins the next task or ends the run. endAudio stops the microphone but leaves
 * time for the last words, and finish closes the run however it ends. The task number separates
 * current results from stale ones, and an atomic flag shared with the capture thread decides
 * whether samples reach the recognizer.
 */
#include "Features/Voice/Model/SpeechTranscriber.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <atomic>

using namespace Qt::StringLiterals;

namespace quorvel {

// ---- accumulator -------------------------------------------------------------------------------

QString TranscriptAccumulator::text() const
{
    if (committed.isEmpty())
        return current;
    if (current.isEmpty())
        return committed;
    return committed + u' ' + current;
}

QStringList TranscriptAccumulator::words(const QString &text)
{
    QStringList out;
    for (const QString &piece : text.toLower().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        qsizetype from = 0;
        qsizetype to = piece.size();
        while (from < to && piece[from].isPunct())
            ++from;
        while (to > from && piece[to - 1].isPunct())
            --to;
        // A piece made only of punctuation vanishes, while marks inside a word stay: "Don't -
        // stop!" gives "don't" and "stop".
        if (to > from)
            out << piece.mid(from, to - from);
    }
    return out;
}

bool TranscriptAccumulator::looksLikeRestart(const QString &old, const QString &partial)
{
    const QStringList a = words(old);
    const QStringList b = words(partial);
    if (a.isEmpty() || b.isEmpty() || b.size() >= a.size())
        return false;
    if (a.front() != b.front())
        return true;
    // With the same first word, only a sharp drop counts as starting over. After "the cat sat
    // down", "the dog" does (4 against 2 words), but "the dog ran" is taken as a correction (4 is
    // less than 6).
    return a.size() >= 4 && a.size() >= 2 * b.size();
}

void TranscriptAccumulator::absorb(const QString &partial)
{
    const QString trimmed = partial.trimmed();
    if (trimmed.isEmpty())
        return;
    // The old text must be committed before current is overwritten, or it would be lost. "open the
    // file now" followed by "please" reads "open the file now please".
    if (looksLikeRestart(current, trimmed))
        committed = text();
    current = trimmed;
}

// ---- transcriber -------------------------------------------------------------------------------

SpeechTranscriber::SpeechTranscriber(std::unique_ptr<SpeechRecognizer> recognizer, std::unique_ptr<SpeechCapture> capture,
    QObject *parent)
    : QObject(parent), m_recognizer(std::move(recognizer)), m_capture(std::move(capture))
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    now = [clock] { return double(clock->nsecsElapsed()) / 1e9; };
    m_flush.setSingleShot(true);
    m_flush.setInterval(int(kFlushAfter * 1000));
    connect(&m_flush, &QTimer::timeout, this, &SpeechTranscriber::finish);
    if (m_recognizer) {
        QPointer<SpeechTranscriber> self(this);
        m_recognizer->onResult = [self](qint64 task, std::optional<QString> text, bool isFinal) {
            if (self)
                self->result(task, std::move(text), isFinal);
        };
    }
}

SpeechTranscriber::~SpeechTranscriber()
{
    // The capture callback holds a plain pointer to the recognizer, so capture has to be stopped
    // while the recognizer still exists. Anyone following an open stream also gets its ended
    // signal here.
    finish();
    if (m_recognizer)
        m_recognizer->onResult = nullptr;
}

SpeechTranscriber::Started SpeechTranscriber::start()
{
    finish();
    // Linux asks no permission for the microphone or for speech recognition.
    if (!m_recognizer || !m_recognizer->isAvailable())
        return {nullptr, u"Speech recognition is not available right now."_s};
    m_stream = new Stream(this);
    m_transcript = {};
    // Set before the capture starts, so that finish also calls stop when starting fails.
    m_audioRunning = true;
    SpeechRecognizer *recognizer = m_recognizer.get();
    auto feeding = m_feeding;
    const auto failure = m_capture ? m_capture->start([recognizer, feeding](std::span<const float> samples, double rate) {
        if (feeding->load())
            recognizer->append(samples, rate);
    })
                                   : std::optional<QString>(u"This computer has no microphone to listen with."_s);
    if (failure) {
        finish();
        return {nullptr, failure};
    }
    m_listening = true;
    startTask();
    return {m_stream, std::nullopt};
}

void SpeechTranscriber::startTask()
{
    // Feeding is off while tasks change over, so samples captured in that gap are dropped. The new
    // number makes late results of the previous task stale.
    m_feeding->store(false);
    m_taskStartedAt = now();
    m_recognizer->startTask(++m_taskID);
    m_feeding->store(true);
}

void SpeechTranscriber::result(qint64 task, std::optional<QString> text, bool isFinal)
{
    if (task != m_taskID || !m_stream)
        return;
    if (text) {
        m_transcript.absorb(*text);
        emit m_stream->text(m_transcript.text());
        // A receiver of the signal may have ended or restarted the run, so both conditions are
        // checked again.
        if (task != m_taskID || !m_stream)
            return;
    }
    if (!isFinal)
        return;
    // Committing keeps the next task's first partial from overwriting this text. A final that
    // comes less than a second after its task began ends the run, which keeps a recognizer that
    // fails at once from restarting endlessly.
    m_transcript.committed = m_transcript.text();
    m_transcript.current.clear();
    // The slack keeps a task of exactly one second from counting as shorter.
    if (m_listening && now() - m_taskStartedAt >= kRestartAfter - 1e-9 && m_recognizer->isAvailable())
        startTask();
    else
        finish();
}

void SpeechTranscriber::endAudio()
{
    if (!m_listening)
        return;
    // Cleared first, so the final result asked for below ends the run instead of starting another
    // task. If none comes, the flush timer calls finish.
    m_listening = false;
    stopAudio();
    m_recognizer->endAudio();
    m_flush.start();
}

void SpeechTranscriber::stopAudio()
{
    m_feeding->store(false);
    if (m_audioRunning) {
        m_audioRunning = false;
        if (m_capture)
            m_capture->stop();
    }
}

void SpeechTranscriber::finish()
{
    m_flush.stop();
    m_listening = false;
    stopAudio();
    // Raised before the cancel, so a result that the cancel itself produces is ignored.
    ++m_taskID;
    if (m_recognizer)
        m_recognizer->cancelTask();
    if (Stream *stream = m_stream) {
        // Cleared before the signal, so a receiver that calls start finds no open run and ended is
        // not sent twice.
        m_stream = nullptr;
        stream->m_ended = true;
        emit stream->ended();
        stream->deleteLater();
    }
}

} // namespace quorvel
