#pragma once

// What the voice model was last told about the sessions, and the short notes about what
// changed since: a session that now needs the owner, finished, started, ended or changed. Notes
// that ask the model to speak are 8 s apart at least, quiet ones 30 s after any note.

#include "Features/Voice/Model/VoiceEntry.h"
#include "Features/Voice/Model/VoiceSessionFact.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

struct VoiceAwareness {
    struct Event {
        VoiceEntry::Kind kind = VoiceEntry::Kind::needsYou;
        QString title;
        SessionRoute route;
        bool operator==(const Event &) const = default;
    };
    struct Changes {
        QString text;
        bool respond = false;
        std::vector<Event> events;
        bool operator==(const Changes &) const = default;
    };

    std::map<QString, VoiceSessionFact> told;
    std::optional<QDateTime> lastNoteAt;
    std::optional<QDateTime> lastSpokeAt;

    QString snapshot(const std::vector<VoiceSessionFact> &facts, VoiceHandles &handles, const QDateTime &now);
    std::optional<Changes> changes(const std::vector<VoiceSessionFact> &facts, VoiceHandles &handles, const QDateTime &now);

    // "waiting for an answer", "working in the background", ... with what it is asking.
    static QString statusPhrase(const VoiceSessionFact &fact);

    bool operator==(const VoiceAwareness &) const = default;
};

} // namespace quorvel
