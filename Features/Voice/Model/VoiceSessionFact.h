#pragma once

// A session as the voice model is told it, the per-conversation short handles that name
// sessions to the model ("7f3a", "7f3a-2", ...), and the JSON the model sees.

#include "Protocol/Session.h"
#include "Protocol/VoiceRecords.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

struct VoiceSessionFact {
    QString macId;
    QString computer;
    Session session;
    QString agent;
    // "permission", "question" or "plan" of the session's first open prompt.
    std::optional<QString> asking;

    // The computer id, "/", the session id.
    QString key() const { return macId + QLatin1Char('/') + session.id; }
    // The title, else the name.
    QString title() const { return session.title.value_or(session.name); }
    bool operator==(const VoiceSessionFact &) const = default;
};

struct VoiceHandles {
    std::map<QString, QString> byKey; // session key -> handle
    std::map<QString, QString> keys;  // handle -> session key

    // Made on first use: the id without "qv-", then "-2", "-3" on clashes. Never changes.
    QString handle(const VoiceSessionFact &fact);
    // Trimmed (not of line breaks) and lower-cased, else as given; lookup only.
    std::optional<QString> key(const QString &handle) const;
    bool operator==(const VoiceHandles &) const = default;
};

// The last component of a folder path read as a file path.
QString voiceFolderName(const QString &path);
// A status word of the wire: "waiting", "working", "idle", "gone".
QString voiceStatusWord(SessionStatus status);
QString voiceWaitingWord(WaitingFor waitingFor);
// Whole seconds from `from` to `now`, none below 0, halves away from zero.
qint64 voiceSecondsSince(const QDateTime &from, const QDateTime &now);

VoiceJSON voiceFactJson(const VoiceSessionFact &fact, VoiceHandles &handles, const QDateTime &now);
VoiceJSON voiceFactList(const std::vector<VoiceSessionFact> &facts, VoiceHandles &handles, const QDateTime &now);

} // namespace quorvel
