#pragma once

// The typed thread as the views and the voice model's memory read it: lines made from one
// computer's entries and its waiting words, runs of session status lines folded, the newest
// status per session; the queue of waiting words; Markdown made plain for speech; and the
// command center's fixed words. Pure values and functions.

#include "Features/Voice/Model/VoiceConfig.h"
#include "Protocol/CommandCenterRecords.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel {

// Typed words sent, or waiting to be sent, that the service has not recorded as entries yet.
struct CommandCenterSays {
    struct Say {
        QString id;
        QString text;
        QDateTime at;
        bool operator==(const Say &) const = default;
    };
    static constexpr qsizetype kMaxCharacters = 4000;

    std::vector<Say> waiting;

    // Trimmed, at most 4000 characters as the person sees them; none when nothing is left.
    static std::optional<QString> cleanText(const QString &text);
    void remove(const QString &id);
    bool contains(const QString &id) const;
    // The says no entry has recorded, in queue order.
    std::vector<Say> unanswered(const std::vector<CommandCenterEntry> &entries) const;
    bool operator==(const CommandCenterSays &) const = default;
};

struct CommandCenterLines {
    // "working", "needsYou" and "finished".
    static bool isStatusKind(const QString &kind);
    static bool isStatus(const CommandCenterLine &line) { return isStatusKind(line.kind); }

    // None for a kind the application does not know, and for "which" without choices.
    static std::optional<CommandCenterLine> make(const CommandCenterEntry &entry, const QString &macId);
    // The entry lines in thread order, then the says no entry has taken, as pending "you" lines.
    static std::vector<CommandCenterLine> lines(const std::vector<CommandCenterEntry> &entries,
        const std::vector<CommandCenterSays::Say> &waiting, const QString &macId);
    using StillWaiting = std::function<bool(const CommandCenterLine &)>;
    // Each run of consecutive status lines (pending lines end a run) folded where it stands.
    static std::vector<CommandCenterLine> foldEvents(const std::vector<CommandCenterLine> &lines, const StillWaiting &stillWaiting);
    // Per session its last line, carrying the merged highlights of the run; an earlier
    // "needsYou" stays while it still waits; lines without a session stay.
    static std::vector<CommandCenterLine> foldRun(const std::vector<CommandCenterLine> &run, const StillWaiting &stillWaiting);
    // The status lines only: those without a session, and each session's last one.
    static std::vector<CommandCenterLine> latestStatuses(const std::vector<CommandCenterLine> &lines);
    // A reel worth showing: a tile of kind board, screen, yours or shipped.
    static bool showsHighlights(const CommandCenterLine &line);
};

// An agent's Markdown answer as plain words, for speech and plain display.
QString speakableText(const QString &text);

struct CommandCenterTypedWords {
    struct Suggestion {
        QString text;
        // Chosen, it is sent at once; otherwise it goes into the field to be finished.
        bool sends = false;
        bool operator==(const Suggestion &) const = default;
    };
    static std::vector<Suggestion> suggestions(const std::optional<QString> &project);
    static QString eventHeadline(const QString &kind, const std::optional<QString> &title);
    // The word under the talk circle.
    static QString status(const VoicePhase &phase, bool muted);
    // Heard part and rest, cut at a whitespace so that no word is split; counted in
    // characters as the person sees them.
    static std::pair<QString, QString> splitHeard(const QString &text, double share);
};

} // namespace quorvel
