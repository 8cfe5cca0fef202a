#pragma once

// A recognizer and a microphone that the test drives: it says which task runs and what each
// task heard, and counts the audio it was given.

#include "Features/Voice/Model/SpeechTranscriber.h"

#include <memory>

namespace quorvel::test {

struct DrivenSpeech {
    bool available = true;
    std::optional<QString> captureFailure;
    qint64 task = 0;
    int tasksStarted = 0;
    int audioEnded = 0;
    bool capturing = false;
    qint64 samples = 0;
    std::function<void(std::span<const float>, double)> sink;
    SpeechRecognizer *recognizer = nullptr;

    // The running task reports a partial or final result.
    void says(const QString &text, bool isFinal = false) { recognizer->onResult(task, text, isFinal); }
    void fails() { recognizer->onResult(task, std::nullopt, true); }
};

class DrivenRecognizer : public SpeechRecognizer {
public:
    explicit DrivenRecognizer(std::shared_ptr<DrivenSpeech> s) : m_s(std::move(s)) { m_s->recognizer = this; }
    bool isAvailable() const override { return m_s->available; }
    void startTask(qint64 task) override
    {
        m_s->task = task;
        ++m_s->tasksStarted;
    }
    void cancelTask() override {}
    void append(std::span<const float> samples, double) override { m_s->samples += qint64(samples.size()); }
    void endAudio() override { ++m_s->audioEnded; }

private:
    std::shared_ptr<DrivenSpeech> m_s;
};

class DrivenCapture : public SpeechCapture {
public:
    explicit DrivenCapture(std::shared_ptr<DrivenSpeech> s) : m_s(std::move(s)) {}
    std::optional<QString> start(std::function<void(std::span<const float>, double)> sink) override
    {
        if (m_s->captureFailure)
            return m_s->captureFailure;
        m_s->capturing = true;
        m_s->sink = std::move(sink);
        return std::nullopt;
    }
    void stop() override { m_s->capturing = false; }

private:
    std::shared_ptr<DrivenSpeech> m_s;
};

// A transcriber over the driven pair, on a clock the test moves.
struct DrivenTranscriber {
    std::shared_ptr<DrivenSpeech> speech = std::make_shared<DrivenSpeech>();
    std::shared_ptr<double> clock = std::make_shared<double>(100.0);
    SpeechTranscriber *make(QObject *parent)
    {
        auto *t = new SpeechTranscriber(std::make_unique<DrivenRecognizer>(speech), std::make_unique<DrivenCapture>(speech), parent);
        t->now = [c = clock] { return *c; };
        return t;
    }
};

} // namespace quorvel::test
