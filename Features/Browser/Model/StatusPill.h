#pragma once

// How a session's state becomes the status pill's word, colour and glyph: the live row of its
// activity feed when its agent reports activity, else its own status fields. Pure functions;
// the clock is handed in.

#include "Features/Session/Model/ActivityTimeline.h"
#include "Features/Session/Model/TurnKind.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel::statusPill {

struct Status {
    enum class Case { now, session };
    Case kind = Case::session;
    // now: the live row and the turn.
    std::optional<QString> text;
    QDateTime since;
    ActivityTimeline::Now now = ActivityTimeline::Now::working;
    TurnKind turn = TurnKind::work;
    // session: the session's own fields, its design word, and whether its computer is a Mac
    // (the sleep wording names the session's own computer).
    Session session;
    std::optional<QString> designWord;
    bool isMac = false;
    bool operator==(const Status &) const = default;
};

// What the strip reads of a session to build its status.
struct Input {
    Session session;
    bool hasOpenPrompt = false;
    std::vector<ActivityEntry> entries;
    // The session's agent is offered with its activity flag set.
    bool agentReportsActivity = false;
    TurnKind turn = TurnKind::work;
    std::optional<QString> designWord;
    bool isMac = false;
};

enum class Tint { gold, blue, green, red, inkMuted, inkFaint };

Status status(const Input &input);
bool rests(const Status &status);
QString word(const Status &status, const QDateTime &at);
// The moment the word's running time counts from; none when it shows none.
std::optional<QDateTime> countsFrom(const Status &status);
Tint tint(const Status &status, bool planning);
// Planning colours the pill gold: a working session without background work on a plan.
bool planningFlag(const Session &session);

} // namespace quorvel::statusPill
