#pragma once

// What a session's current turn is about, read from its activity since the last prompt. It
// chooses the status words of the live card and the status card.

#include "Protocol/Activity.h"
#include "Protocol/Session.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

enum class TurnKind { work, plan, design, build, push };

namespace turnKind {

TurnKind of(const std::vector<ActivityEntry> &entries, bool planning, bool designing);
QString workingWord(TurnKind turn);
QString finishedWord(TurnKind turn);
// Whether the last prompt asked for a canvas design, or a reply after it worked on one.
bool askedForCanvas(const std::vector<ActivityEntry> &entries);
// "Planning", "Designing" or "Building" for a working session without background work on
// such a turn; none otherwise. The panes and the sidebar rows both show it.
std::optional<QString> designWord(const Session &session, TurnKind turn);

} // namespace turnKind

// The status line of a session's status card, at a moment.
struct PaneStatusText {
    static QString text(const Session &session, TurnKind turn, const QDateTime &at);
    // The moment the text's running time counts from; none when it shows none.
    static std::optional<QDateTime> countsFrom(const Session &session);

private:
    // The text when it shows no running time.
    static std::optional<QString> untimed(const Session &session);
};

} // namespace quorvel
