#pragma once

// The rows of a session's activity feed, built from its entries and live status, and the
// short texts the feed's cards share. Everything here is a pure function of its arguments:
// the current time is always handed in.

#include "Protocol/Activity.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvel {

struct ActivityTimeline {
    // What the live row says the session is doing.
    enum class Now { working, asking, finished, error, stopped, background };

    struct Item {
        enum class Case { asked, past, stopped, now, resumed, pushed };

        Case kind = Case::asked;
        // asked, past, stopped, pushed.
        std::optional<ActivityEntry> entry;
        // past: seconds the agent worked after saying this, never negative.
        double took = 0;
        // now: the latest agent text, when the live row shows one.
        std::optional<QString> text;
        // now: since when; resumed: where the session was resumed.
        QDateTime since;
        Now now = Now::working;

        static Item asked(const ActivityEntry &entry);
        static Item past(const ActivityEntry &entry, double took);
        static Item stoppedBy(const ActivityEntry &entry);
        static Item live(std::optional<QString> text, const QDateTime &since, Now kind);
        static Item resumed(const QDateTime &at);
        static Item pushed(const ActivityEntry &entry);

        // Stable for the same row across rebuilds: "asked-<time>", "now", "resumed", ...
        QString id() const;
        // Where the item falls among the others; none for the resumed divider, which counts
        // as the most distant past.
        std::optional<QDateTime> placementTime() const;

        bool operator==(const Item &other) const;
    };

    // The card shown when a turn stopped partway.
    struct StoppedTurn {
        QString overline;
        QString reason;
        // The person's last prompt, whole, to send again.
        std::optional<QString> resend;
        // Why it cannot be sent again: the link kept only its beginning and this application
        // holds no whole copy of it (sent before this run's history, or from another device).
        std::optional<QString> resendUnavailable;
        bool operator==(const StoppedTurn &) const = default;
    };
    static constexpr const char *kTooLongToResend = "This prompt was too long to keep here, so it can't be resent.";

    static std::vector<Item> items(const std::vector<ActivityEntry> &entries, SessionStatus status,
                                   std::optional<WaitingFor> waitingFor, bool background);
    // `agent` is the session's own agent, which the texts name; `sent`: the prompts this
    // application sent, whole (the prompt history), where a prompt the link kept cut short is
    // found; `isMac`: the session's computer is a Mac, which the sleep reason names.
    static StoppedTurn stoppedTurn(const std::vector<ActivityEntry> &entries,
                                   std::optional<StoppedBecause> reason,
                                   const std::optional<QDateTime> &since, const AgentKind &agent,
                                   const QStringList &sent, bool isMac = false);
    // The card's first sentence: "Codex stopped partway through this reply." for a Codex session.
    static QString stoppedHeadline(const AgentKind &agent);
    static QString stepText(const SessionStep &step, const QDateTime &now);

    // Seconds from `from` to `to`, 0 when `to` is earlier: clocks of different computers
    // disagree, and a running time is never negative.
    static double runningSeconds(const QDateTime &from, const QDateTime &to);
    // The entry time used in ids: seconds since 2001-01-01 00:00:00 UTC, shortest form.
    static QString entryTime(const QDateTime &at);
};

} // namespace quorvel
