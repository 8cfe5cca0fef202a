#pragma once

// The spoken and typed command center: its conversation phase, whether a voice key can be
// reached, and the links it talks about. The conversation itself belongs to the command
// center feature.

#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceTranscriptStore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class MacLink;

class CommandCenterController : public QObject {
    Q_OBJECT

public:
    struct Environment {
        // A provider's token, when one is given.
        std::function<std::optional<QString>(const QString &provider)> token;
        bool usesMicrophone = true;
        VoiceTranscriptStore store;
    };

    explicit CommandCenterController(Environment environment, QObject *parent = nullptr)
        : QObject(parent), m_environment(std::move(environment))
    {
    }

    const Environment &environment() const { return m_environment; }

    // The links the controller talks about; set by the application state.
    std::function<std::vector<MacLink *>()> links = [] { return std::vector<MacLink *> {}; };

    const VoicePhase &phase() const { return m_phase; }
    void setPhase(VoicePhase phase)
    {
        if (m_phase == phase)
            return;
        m_phase = std::move(phase);
        emit phaseChanged();
    }

    // The microphone is muted while a conversation is under way.
    bool isMuted() const { return m_isMuted; }
    void setMuted(bool muted)
    {
        if (m_isMuted == muted)
            return;
        m_isMuted = muted;
        emit mutedChanged();
    }
    // Ends a conversation under way: the phase goes back to ready.
    void end() { setPhase(VoicePhase {}); }

    bool hasKey() const { return m_hasKey; }
    void setHasKey(bool hasKey)
    {
        if (m_hasKey == hasKey)
            return;
        m_hasKey = hasKey;
        emit hasKeyChanged();
    }

    // A voice key is reachable for the configured provider through the token function.
    bool canReachKey() const { return m_environment.token && m_environment.token(QStringLiteral("openai")).has_value(); }

    // The sessions of the links changed while a conversation is under way.
    void sessionsChanged() { emit sessionsChangedDuringTalk(); }

signals:
    void phaseChanged();
    void mutedChanged();
    void hasKeyChanged();
    void sessionsChangedDuringTalk();

private:
    Environment m_environment;
    VoicePhase m_phase;
    bool m_hasKey = false;
    bool m_isMuted = false;
};

} // namespace quorvel
