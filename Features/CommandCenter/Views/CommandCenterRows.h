#pragma once

// The command center transcript's rows: one view per display row, spoken or typed. Rows keep
// no state: their values and closures come from the page.

#include "Features/CommandCenter/Model/VoiceTranscriptRows.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace quorvel {

class MacLink;
struct CommandCenterLine;

struct CommandCenterRowInputs {
    // A "you" entry reads YOU · SAID while the page offers typed words.
    bool said = false;
    // The heard share of an "it" entry.
    double share = 1;
    // The session a spoken receipt or started row names, on the shown computer.
    std::optional<Session> session;
    std::function<void()> open;
    // Typed rows look on every linked computer.
    std::function<std::optional<Session>(const SessionRoute &)> typedSession;
    std::function<void(const SessionRoute &)> openRoute;
    std::function<void(const QString &)> choose;
    // Either may be left out: then no highlights reel shows.
    std::function<void(const CommandCenterLine &, const std::optional<QString> &tileId)> openHighlights;
    std::function<MacLink *(const QString &macId)> link;
};

// The status word of a session in its status colour ("Needs you" in gold, "Working" in blue...).
struct CommandCenterSessionStatus {
    static QString word(const Session &session);
    static ui::ThemedColor color(const Session &session);
};

QWidget *makeCommandCenterRow(const VoiceTranscriptRows::Row &row, const CommandCenterRowInputs &inputs, QWidget *parent);
// An "it" line's words, the heard share in ink and the rest dimmed.
QWidget *makeCommandCenterHeardText(const QString &words, double share, QWidget *parent);
// "Thinking…" beside a pulsing dot, while the typed thread is busy.
QWidget *makeCommandCenterThinkingRow(QWidget *parent);

} // namespace quorvel
