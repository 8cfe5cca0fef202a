/*
 * Reduces a session to one Status value and derives the pill's word, colour, running time and
 * resting state from it. status() comes first: it picks the live feed row or the session's own
 * fields and records the choice in kind. The other readers of a Status branch on kind, because
 * just the chosen half is filled in and the rest keeps its defaults. Nothing is stored between
 * calls, so equal inputs give equal statuses.
 */
#include "Features/Browser/Model/StatusPill.h"

#include "Protocol/Durations.h"

namespace quorvel::statusPill {

using Now = ActivityTimeline::Now;

Status status(const Input &in)
{
    const Session &s = in.session;
    // An open prompt outranks the stored status: the timeline is told the session waits for an
    // answer, even if the session still says working.
    const SessionStatus live = in.hasOpenPrompt ? SessionStatus::waiting : s.status;
    const std::optional<WaitingFor> waiting = in.hasOpenPrompt ? std::optional(WaitingFor::answer) : s.waitingFor;
    // Background counts only for a working session without an open prompt, and a list that is
    // present but empty counts as none.
    const bool background = !in.hasOpenPrompt && s.status == SessionStatus::working && s.background && !s.background->empty();
    Status out;
    if (in.agentReportsActivity) {
        const auto rows = ActivityTimeline::items(in.entries, live, waiting, background);
        // Only the last row can be the live one. With no rows, or a last row of another kind,
        // control falls through to the session's own fields.
        if (!rows.empty() && rows.back().kind == ActivityTimeline::Item::Case::now) {
            out.kind = Status::Case::now;
            out.text = rows.back().text;
            out.since = rows.back().since;
            out.now = rows.back().now;
            out.turn = in.turn;
            return out;
        }
    }
    out.kind = Status::Case::session;
    out.session = s;
    out.designWord = in.designWord;
    out.isMac = in.isMac;
    return out;
}

// At rest means finished in the live case, and idle or waiting with done in the session case.
// Error and stopped rows do not rest.
bool rests(const Status &st)
{
    if (st.kind == Status::Case::now)
        return st.now == Now::finished;
    const Session &s = st.session;
    return s.status == SessionStatus::idle || (s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::done);
}

QString word(const Status &st, const QDateTime &at)
{
    if (st.kind == Status::Case::session) {
        const Session &s = st.session;
        // The order matters: a session waiting for an answer says so even when it has a design
        // word, and a design word in turn hides background work.
        if (s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::answer)
            return QStringLiteral("Needs you");
        if (st.designWord)
            return *st.designWord;
        if (s.hasBackgroundWork())
            return QStringLiteral("Background");
        return s.statusLabel(st.isMac);
    }
    QString w;
    switch (st.now) {
    case Now::working:
        w = turnKind::workingWord(st.turn);
        break;
    case Now::asking:
        w = QStringLiteral("Needs you");
        break;
    case Now::finished:
        w = turnKind::finishedWord(st.turn);
        break;
    case Now::error:
        w = QStringLiteral("Error");
        break;
    case Now::stopped:
        w = QStringLiteral("Stopped");
        break;
    case Now::background:
        w = QStringLiteral("Background");
        break;
    }
    // countsFrom() decides whether a time is appended, so the states that show one are listed in
    // one place; the value it returns is the same st.since used here.
    if (countsFrom(st))
        w += QStringLiteral(" \u00B7 ") + elapsedText(ActivityTimeline::runningSeconds(st.since, at));
    return w;
}

std::optional<QDateTime> countsFrom(const Status &st)
{
    if (st.kind != Status::Case::now)
        return std::nullopt;
    const bool timed = st.now == Now::working || st.now == Now::finished || st.now == Now::error;
    return timed ? std::optional(st.since) : std::nullopt;
}

// In the live case the planning argument is ignored and a working plan turn gives gold; in the
// session case planning gives gold whatever the status is.
Tint tint(const Status &st, bool planning)
{
    if (st.kind == Status::Case::now) {
        switch (st.now) {
        case Now::working:
            return st.turn == TurnKind::plan ? Tint::gold : Tint::blue;
        case Now::asking:
        case Now::stopped:
            return Tint::gold;
        case Now::finished:
            return Tint::green;
        case Now::error:
            return Tint::red;
        case Now::background:
            return Tint::blue;
        }
    }
    const Session &s = st.session;
    if (planning || s.needsYou())
        return Tint::gold;
    switch (s.status) {
    // Sessions that need the person have already returned gold, so green is left for the other
    // waiting ones.
    case SessionStatus::waiting:
        return Tint::green;
    case SessionStatus::working:
        return Tint::blue;
    case SessionStatus::idle:
        return Tint::inkMuted;
    case SessionStatus::gone:
        return Tint::inkFaint;
    }
    return Tint::inkMuted;
}

// tint() does not call this but takes the flag as an argument. The plan is tested for presence
// before it is read, so a session without one gives false.
bool planningFlag(const Session &s)
{
    return s.status == SessionStatus::working && !s.hasBackgroundWork() && s.plan && s.plan->planning;
}

} // namespace quorvel::statusPill
