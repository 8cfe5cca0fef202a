#pragma once

// The application's one microphone for speaking into text fields, held by one field id at a
// time. A click talks hands-free until the next click; a press held down talks until release.
// A finished dictation's text waits in `spoken` under its id until that field takes it.

#include "Features/Voice/Model/SpeechTranscriber.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace quorvel {

struct MicGestureState {
    enum class Mode { idle, holding, handsFree };
    enum class TapOutcome { start, stop, ignore };

    // A click this soon after a hold's release is that release reported again.
    static constexpr double kClickAfterHold = 0.3;
    // A second click this soon after a hands-free start is a double click, not a stop.
    static constexpr double kStopAfter = 0.45;

    Mode mode = Mode::idle;
    std::optional<double> handsFreeStartedAt;
    std::optional<double> holdEndedAt;

    TapOutcome tap(double now);
    bool operator==(const MicGestureState &) const = default;
};

class Dictation : public QObject {
    Q_OBJECT

public:
    struct Message {
        QString sessionId;
        QString text;
        bool operator==(const Message &) const = default;
    };

    // Listens through `transcriber`, which its maker owns (the application's is over the
    // system's recognizer and microphone, Features/Voice/Engine/SystemSpeech.h).
    Dictation(SpeechTranscriber *transcriber, QObject *parent);

    const MicGestureState &mic() const { return m_mic; }
    const std::optional<QString> &sessionId() const { return m_sessionId; }
    const QString &liveTranscript() const { return m_liveTranscript; }
    const std::map<QString, QString> &spoken() const { return m_spoken; }
    SpeechTranscriber *transcriber() const { return m_transcriber; }

    void click(const QString &id);
    void holdBegan(const QString &id);
    void holdEnded(const QString &id);
    void stop(const QString &id);
    std::optional<QString> takeSpoken(const QString &id);
    std::optional<QString> message(const QString &id) const;
    void dismissMessage(const QString &id);

    // Called whenever a dictation begins (the spoken command center pauses then).
    std::function<void()> onCapture = [] {};
    // Seconds on a monotonic clock for the gesture rules; tests drive it.
    std::function<double()> now;

signals:
    void micChanged();
    void sessionIdChanged();
    void liveTranscriptChanged();
    void messageChanged();
    void spokenChanged();

private:
    void stopOthers(const QString &id);
    void begin(const QString &id);
    void endRun();
    void deliver(const QString &id, const QString &text);
    void setMic(MicGestureState mic);
    void setSessionId(std::optional<QString> id);
    void setLiveTranscript(const QString &text);
    void setMessage(std::optional<Message> message);

    SpeechTranscriber *m_transcriber = nullptr;
    MicGestureState m_mic;
    std::optional<QString> m_sessionId;
    QString m_liveTranscript;
    std::optional<Message> m_message;
    std::map<QString, QString> m_spoken;
    qint64 m_generation = 0;
};

} // namespace quorvel
