#pragma once

// The vocabulary of a computer's tile, independent of any view: its colours (by name; the
// view kit's ComputerInkColors paints them), the mark that
// tells whether anything there needs the person, the status words, the letters drawn on it,
// and the word that names a computer in texts.

#include "Protocol/PairingRecords.h"
#include "Protocol/Session.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

namespace ComputerTile {

enum class Ink { teal, clay, violet, sand, rose, slate };

inline constexpr Ink kAllInks[] = {Ink::teal, Ink::clay, Ink::violet, Ink::sand, Ink::rose, Ink::slate};

// The stored form: the case name.
QString rawName(Ink ink);
// Only the six lower-case names.
std::optional<Ink> inkNamed(const QString &name);
// The name with its first letter upper-cased ("Teal").
QString title(Ink ink);
// The first ink not in use; when all six are, the one at the list's length modulo 6.
Ink next(const std::vector<Ink> &avoiding);

struct Mark {
    enum class Kind { needsYou, finished, working, none, offline };
    Kind kind = Kind::none;
    int count = 0; // needsYou: at least 1

    static Mark needsYou(int count) { return {Kind::needsYou, count}; }
    static Mark finished() { return {Kind::finished, 0}; }
    static Mark working() { return {Kind::working, 0}; }
    static Mark none() { return {Kind::none, 0}; }
    static Mark offline() { return {Kind::offline, 0}; }
    bool operator==(const Mark &) const = default;
};

// What a computer's tile says, from its link's sessions and whether the link is connected.
Mark mark(const std::vector<Session> &sessions, bool connected);
// "1 needs you", "3 need you", "Done, waiting for you to look", "Working", "Connected" or
// "via relay", "Can’t be reached".
QString statusWord(const Mark &mark, bool viaRelay);
// One or two upper-case letters of a display name; "?" when it has none.
QString letters(const QString &name);

} // namespace ComputerTile

// "computer" or "Mac" for a computer in texts: "Mac" only for a service that says its os is
// "macos"; an absent os counts as this computer's own kind.
struct ComputerWord {
    bool isMac = false;

    static ComputerWord of(const PairedDaemon &daemon);
    QString word() const { return isMac ? QStringLiteral("Mac") : QStringLiteral("computer"); }
    QString capitalized() const { return isMac ? QStringLiteral("Mac") : QStringLiteral("Computer"); }
    bool operator==(const ComputerWord &) const = default;
};

} // namespace quorvel
