#pragma once

// The spoken and typed halves of the command center read as one conversation: their lines
// interleaved by time, and the digest of the day's earlier talk that a new voice-model
// session is given as its memory.

#include "Features/Voice/Model/VoiceEntry.h"
#include "Protocol/HighlightRecords.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

struct CommandCenterThreadItem {
    std::variant<VoiceEntry, CommandCenterLine> value;

    const VoiceEntry *spoken() const { return std::get_if<VoiceEntry>(&value); }
    const CommandCenterLine *typed() const { return std::get_if<CommandCenterLine>(&value); }
    QDateTime at() const { return spoken() ? spoken()->at : typed()->at; }

    // Both lists as given (each in time order), interleaved; a spoken entry goes first on a tie.
    static std::vector<CommandCenterThreadItem> merge(const std::vector<VoiceEntry> &spoken, const std::vector<CommandCenterLine> &typed);
    bool operator==(const CommandCenterThreadItem &) const = default;
};

// The lines joined by single spaces, empty ones dropped; more than `limit` characters (as the
// person sees them) are cut there and end in "…".
QString memoryClip(const QString &text, qsizetype limit);

// What today's spoken entries and the typed threads' lines tell a new model session; none
// when there is nothing to tell.
std::optional<QString> conversationMemory(const std::vector<VoiceEntry> &spoken, const std::vector<CommandCenterLine> &typed);

} // namespace quorvel
