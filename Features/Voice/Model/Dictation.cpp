/*
 * Turns clicks and holds on a microphone button into dictation runs and keeps the words spoken for
 * each session until they are taken. One run is active at a time: a gesture starts the
 * transcriber, its stream updates the live text, and the end of the stream delivers the last text
 * to the session that began the run. Ending a run only ends the audio; the words arrive later,
 * when the stream does. A generation number keeps a finished run's late text out of the live
 * transcript.
 */
#include "Features/Voice/Model/Dictation.h"

#include "Protocol/Observation.h"

#include <QElapsedTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {
// Times are seconds in doubles; a gap that is the limit on paper must count as the limit.
constexpr double kSlack = 1e-9;
} // namespace

MicGestureState::TapOutcome MicGestureState::tap(double now)
{
    switch (mode) {
    case Mode::idle:
        // A click soon after a hold is ignored, so that letting go of the button does not start a
        // hands-free run. The slack matters because 0.3 - 0.1 comes out just under 0.2 in doubles.
        if (holdEndedAt && now - *holdEndedAt < kClickAfterHold - kSlack)
            return TapOutcome::ignore;
        mode = Mode::handsFree;
        handsFreeStartedAt = now;
        return TapOutcome::start;
    case Mode::holding:
        return TapOutcome::ignore;
    case Mode::handsFree:
        // A second tap too soon after the start, such as the other half of a double click, does
        // not stop the run.
        if (!handsFreeStartedAt || now - *handsFreeStartedAt < kStopAfter - kSlack)
            return TapOutcome::ignore;
        mode = Mode::idle;
        handsFreeStartedAt.reset();
        return TapOutcome::stop;
    }
    return TapOutcome::ignore;
}

Dictation::Dictation(SpeechTranscriber *transcriber, QObject *parent)
    : QObject(parent), m_transcriber(transcriber)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Seconds since this object was made, from a monotonic clock, so changes to the system time do
    // not disturb the gesture limits. The lambda shares ownership of the timer.
    now = [clock] { return double(clock->nsecsElapsed()) / 1e9; };
}

void Dictation::setMic(MicGestureState mic)
{
    setIfChanged(m_mic, mic, this, &Dictation::micChanged);
}

void Dictation::setSessionId(std::optional<QString> id)
{
    setIfChanged(m_sessionId, std::move(id), this, &Dictation::sessionIdChanged);
}

void Dictation::setLiveTranscript(const QString &text)
{
    setIfChanged(m_liveTranscript, text, this, &Dictation::liveTranscriptChanged);
}

void Dictation::setMessage(std::optional<Message> message)
{
    // Every write notifies: the same failure twice is shown again.
    m_message = std::move(message);
    emit messageChanged();
}

void Dictation::stopOthers(const QString &id)
{
    if (m_mic.mode != MicGestureState::Mode::idle && m_sessionId && *m_sessionId != id)
        stop(*m_sessionId);
}

void Dictation::endRun()
{
    // Raised before the transcript is cleared, so text still coming from the old stream cannot
    // fill it again.
    ++m_generation;
    m_transcriber->endAudio();
    setLiveTranscript({});
    setSessionId(std::nullopt);
}

void Dictation::click(const QString &id)
{
    // Another session's run ends first and leaves the gesture idle, so this same click can start
    // one for `id`.
    stopOthers(id);
    MicGestureState mic = m_mic;
    const auto outcome = mic.tap(now());
    setMic(mic);
    if (outcome == MicGestureState::TapOutcome::stop)
        endRun();
    else if (outcome == MicGestureState::TapOutcome::start)
        begin(id);
}

void Dictation::holdBegan(const QString &id)
{
    stopOthers(id);
    if (m_mic.mode != MicGestureState::Mode::idle)
        return;
    MicGestureState mic = m_mic;
    mic.mode = MicGestureState::Mode::holding;
    setMic(mic);
    begin(id);
}

void Dictation::holdEnded(const QString &id)
{
    // A release counts only for the session being held. With no session the optional is empty and
    // equals no id, so a release after a stop does nothing.
    if (m_sessionId != id || m_mic.mode != MicGestureState::Mode::holding)
        return;
    MicGestureState mic = m_mic;
    mic.mode = MicGestureState::Mode::idle;
    // tap() measures from this moment to tell a hold's own click from a new one.
    mic.holdEndedAt = now();
    setMic(mic);
    endRun();
}

void Dictation::stop(const QString &id)
{
    if (m_sessionId != id)
        return;
    // Read before the mode is reset, since it decides whether there is a run to end.
    const bool wasIdle = m_mic.mode == MicGestureState::Mode::idle;
    MicGestureState mic = m_mic;
    mic.mode = MicGestureState::Mode::idle;
    mic.handsFreeStartedAt.reset();
    setMic(mic);
    if (!wasIdle)
        endRun();
}

void Dictation::begin(const QString &id)
{
    onCapture();
    setMessage(std::nullopt);
    setLiveTranscript({});
    setSessionId(id);
    // Each run keeps its own number. If this one gets 5, endRun makes it 6 and the next begin 7,
    // so late text from run 5 no longer matches.
    const qint64 generation = ++m_generation;
    // Linux asks no permission for the microphone or for recognition: access counts as given.
    const auto started = m_transcriber->start();
    // Nothing started, so the gesture returns to idle without endRun, and the message stays for
    // `id` to show.
    if (started.failure) {
        setMessage(Message {id, *started.failure});
        MicGestureState mic = m_mic;
        mic.mode = MicGestureState::Mode::idle;
        mic.handsFreeStartedAt.reset();
        setMic(mic);
        setSessionId(std::nullopt);
        return;
    }
    QPointer<Dictation> self(this);
    // Shared by both handlers and updated even after the run has ended, so the final wording is
    // what gets delivered.
    auto last = std::make_shared<QString>();
    connect(started.stream, &TranscriptStream::text, this, [self, generation, last](const QString &text) {
        if (self && self->m_generation == generation && text != self->m_liveTranscript)
            self->setLiveTranscript(text);
        *last = text;
    });
    connect(started.stream, &TranscriptStream::ended, this, [self, id, last] {
        // Delivered even when another run began meanwhile: the words were spoken for `id`.
        if (self)
            self->deliver(id, *last);
    });
}

void Dictation::deliver(const QString &id, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    const auto it = m_spoken.find(id);
    // Runs add up until taken: "fix the" followed by " bug " gives "fix the bug".
    m_spoken[id] = it == m_spoken.end() ? trimmed : it->second + u' ' + trimmed;
    emit spokenChanged();
}

std::optional<QString> Dictation::takeSpoken(const QString &id)
{
    const auto it = m_spoken.find(id);
    if (it == m_spoken.end())
        return std::nullopt;
    QString text = std::move(it->second);
    // Removed before the signal, so the words are handed out once, and a listener that asks again
    // for this id gets none.
    m_spoken.erase(it);
    emit spokenChanged();
    return text;
}

std::optional<QString> Dictation::message(const QString &id) const
{
    // One message is held for all sessions, so a newer one for another session hides this one.
    if (m_message && m_message->sessionId == id)
        return m_message->text;
    return std::nullopt;
}

void Dictation::dismissMessage(const QString &id)
{
    if (m_message && m_message->sessionId == id)
        setMessage(std::nullopt);
}

} // namespace quorvel
