#pragma once

// The command center page's and menu's own words and choices, as pure values: the line under
// the talk circle, the key hint, whether the talk controls show, the project the empty
// thread's suggestion names, the receipts' and started cards' lines, the log's notes and the menu's entries.

#include "Features/Pairing/Model/ComputerTile.h"
#include "Features/Voice/Model/VoiceConfig.h"
#include "Features/Voice/Model/VoiceEntry.h"
#include "Features/Voice/Model/VoiceTranscriptStore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

namespace settings {
// Whether the command center talks out loud when a voice key is reachable.
inline const Setting<bool> talkOutLoud {"quorvel.talk.outLoud", true};
} // namespace settings

namespace CommandCenterPageWords {


QString statusLine(const VoicePhase &phase, bool hasKey, const std::optional<QString> &pauseNote, double conversationDollars);
// None while any voice key is reachable; otherwise it names the kind of the shown computer.
std::optional<QString> keyHint(bool anyVoiceKey, ComputerWord shown);

// The stored settings::talkOutLoud; none when absent or anything else.
std::optional<bool> outLoudSetting(const SettingsStore &store);
// None without a typed thread; otherwise whether a key is reachable and the setting allows it.
std::optional<bool> showsSpokenControls(bool hasTypedThread, bool anyVoiceKey, std::optional<bool> outLoud);
bool spokenControlsShown(std::optional<bool> showsSpokenControls, bool live);

// The label of the first known folder of the shown computer that is neither "~" nor "/".
std::optional<QString> projectWord(const QStringList &pinnedFirst, const QStringList &recentThen);

// " · matched 88%" for a confidence below 1; empty otherwise, and for one whose percentage
// does not fit 64 bits (a damaged day file).
QString matchSuffix(const std::optional<double> &confidence);
QString receiptHeadline(const VoiceEntry &entry);

// A session started by voice: "Started Release notes in web", with "a session" and "a project"
// for what the entry leaves out.
QString startedHeadline(const VoiceEntry &entry);
// "First prompt sent: …", "First prompt waiting for the agent: …" or "First prompt not sent: …";
// none without a prompt.
std::optional<QString> firstPromptLine(const VoiceEntry &entry);
// Who started it and when: the creator ("Command Center, by voice" when none), " · ", the time.
QString startedFooter(const VoiceEntry &entry, const QString &time);
// A note of the log: "Asked which session: " before an asked-which note's text, then the time.
QString noteLine(const VoiceEntry &entry, const QString &time);

// The dollars the transcript records for the day of `now`; 0 without that day.
double todayDollars(const VoiceTranscript &transcript, const QDateTime &now);

struct MenuEntry {
    enum class Kind { cost, divider, toggleCommandCenter, endConversation, settings };
    Kind kind;
    QString text;
    bool operator==(const MenuEntry &) const = default;
};
std::vector<MenuEntry> menuEntries(double todayDollars, bool showsCommandCenter, const VoicePhase &phase);

} // namespace CommandCenterPageWords

} // namespace quorvel
