#pragma once

// The command center transcript's rows: one view per display row, spoken or typed. Rows keep
// no state: their values come from the page, which is also the host they ask.

#include "Features/CommandCenter/Model/VoiceTranscriptRows.h"
#include "Protocol/Session.h"
#include "UI/Palette.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace quorvel {

class MacLink;
struct CommandCenterLine;

// What a row asks of the page that shows it, and what a click on it asks the page to do.
class CommandCenterRowHost {
public:
    virtual ~CommandCenterRowHost() = default;

    // The session a spoken receipt or started card names; the ids are the entry's own.
    virtual void openSpokenSession(const std::optional<QString> &macId, const std::optional<QString> &sessionId) = 0;
    // Typed rows look on every linked computer.
    virtual std::optional<Session> typedSession(const SessionRoute &route) const = 0;
    virtual void openTypedSession(const SessionRoute &route) = 0;
    // A choice of a "which" row was clicked, by its title.
    virtual void choose(const QString &text) = 0;
    virtual void openHighlights(const CommandCenterLine &line, const std::optional<QString> &tileId) = 0;
    // The linked computer with this id; none shows no highlights reel.
    virtual MacLink *link(const QString &macId) const = 0;
};

struct CommandCenterRowInputs {
    // A "you" entry reads YOU · SAID while the page offers typed words.
    bool said = false;
    // The heard share of an "it" entry.
    double share = 1;
    // The session a spoken receipt or started row names, on the shown computer.
    std::optional<Session> session;
    // None: the row opens nothing, names no session and shows no highlights reel. It outlives
    // the row.
    CommandCenterRowHost *host = nullptr;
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
