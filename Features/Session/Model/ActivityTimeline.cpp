/*
 * Turns a session's log entries and status into timeline rows, and words the card for a turn that
 * stopped partway. The entries are read as oldest first. items() makes rows from everything but
 * pushes, adds at most one live row from the last such entry and the status, and then slots the
 * pushes in by time. The factories fill only the fields their kind uses, and id, placementTime and
 * the comparison rely on that. stoppedTurn reads the same entries to explain the stop and to
 * decide whether the last request can be sent again.
 */
#include "Features/Session/Model/ActivityTimeline.h"

#include "Link/LinkBudget.h"
#include "Protocol/Durations.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace Qt::StringLiterals;

namespace {

bool isTrimmedEmpty(const QString &s)
{
    return s.trimmed().isEmpty();
}

// The agent as the error sentence names it: Claude's program goes by its full name, as the
// service's own list of agents calls it; every other agent by its display name.
QString programName(const AgentKind &agent)
{
    return agent == AgentKind::claude() ? u"Claude Code"_s : agent.displayName();
}

} // namespace

ActivityTimeline::Item ActivityTimeline::Item::asked(const ActivityEntry &entry)
{
    Item i;
    i.kind = Case::asked;
    i.entry = entry;
    return i;
}

ActivityTimeline::Item ActivityTimeline::Item::past(const ActivityEntry &entry, double took)
{
    Item i;
    i.kind = Case::past;
    i.entry = entry;
    i.took = took;
    return i;
}

ActivityTimeline::Item ActivityTimeline::Item::stoppedBy(const ActivityEntry &entry)
{
    Item i;
    i.kind = Case::stopped;
    i.entry = entry;
    return i;
}

ActivityTimeline::Item ActivityTimeline::Item::live(std::optional<QString> text, const QDateTime &since,
                                                    Now kind)
{
    Item i;
    i.kind = Case::now;
    i.text = std::move(text);
    i.since = since;
    i.now = kind;
    return i;
}

ActivityTimeline::Item ActivityTimeline::Item::resumed(const QDateTime &at)
{
    Item i;
    i.kind = Case::resumed;
    i.since = at;
    return i;
}

ActivityTimeline::Item ActivityTimeline::Item::pushed(const ActivityEntry &entry)
{
    Item i;
    i.kind = Case::pushed;
    i.entry = entry;
    return i;
}

// Seconds since the start of 2001 in UTC, in the shortest form that keeps the exact value: a
// minute and a half and 500 ms after that moment gives "90.5". Being free of locale and time zone,
// it stays the same for the same entry.
QString ActivityTimeline::entryTime(const QDateTime &at)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const double seconds = double(reference.msecsTo(at)) / 1000.0;
    return QString::number(seconds, 'f', QLocale::FloatingPointShortest);
}

// The kind is part of the id, so rows of different kinds at the same moment stay apart. The live
// row has a constant id and keeps its identity while its text and state change.
QString ActivityTimeline::Item::id() const
{
    const QString time = entry ? entryTime(entry->at) : QString();
    switch (kind) {
    case Case::asked: return "asked-"_L1 + time;
    case Case::past: return "past-"_L1 + time;
    case Case::stopped: return "stopped-"_L1 + time;
    case Case::pushed: return "pushed-"_L1 + time;
    case Case::now: return u"now"_s;
    case Case::resumed: return u"resumed"_s;
    }
    return {};
}

// The time by which pushes are placed among the rows. Kinds made from an entry read it unchecked,
// so such rows must come from their factories. A resumed row has no place in time, and a push is
// never put before it on its own account.
std::optional<QDateTime> ActivityTimeline::Item::placementTime() const
{
    switch (kind) {
    case Case::asked:
    case Case::past:
    case Case::stopped:
    case Case::pushed:
        return entry->at;
    case Case::now:
        return since;
    case Case::resumed:
        return std::nullopt;
    }
    return std::nullopt;
}

// Compares just the fields the kind uses. A past row also compares its duration, so it counts as
// changed when only that differs.
bool ActivityTimeline::Item::operator==(const Item &o) const
{
    if (kind != o.kind)
        return false;
    switch (kind) {
    case Case::asked:
    case Case::stopped:
    case Case::pushed:
        return entry == o.entry;
    case Case::past:
        return entry == o.entry && took == o.took;
    case Case::now:
        return text == o.text && since == o.since && now == o.now;
    case Case::resumed:
        return since == o.since;
    }
    return false;
}

// Never negative: an invalid time, or an end before the start as when clocks disagree, gives 0.
double ActivityTimeline::runningSeconds(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    const double seconds = double(from.msecsTo(to)) / 1000.0;
    return seconds > 0 ? seconds : 0;
}

std::vector<ActivityTimeline::Item> ActivityTimeline::items(const std::vector<ActivityEntry> &entries,
                                                            SessionStatus status,
                                                            std::optional<WaitingFor> waitingFor,
                                                            bool background)
{
    using Kind = ActivityEntry::Kind;
    // Pushes are set apart first, so one that falls between two sayings doesn't cut short the time
    // of the earlier. The pointers refer into the caller's entries and are used only within this
    // call.
    std::vector<const ActivityEntry *> pushes;
    std::vector<const ActivityEntry *> others;
    for (const auto &e : entries)
        (e.kind == Kind::push ? pushes : others).push_back(&e);

    std::vector<Item> out;
    const size_t n = others.size();
    for (size_t i = 0; i < n; ++i) {
        const ActivityEntry &e = *others[i];
        switch (e.kind) {
        case Kind::asked:
            out.push_back(Item::asked(e));
            break;
        case Kind::said:
            // A saying becomes past only once something follows it, and lasts until then: said at
            // 10:01 with the next entry at 10:03 gives 120 seconds. The last saying is left out
            // here because the live row below carries its text.
            if (i + 1 < n)
                out.push_back(Item::past(e, runningSeconds(e.at, others[i + 1]->at)));
            break;
        case Kind::stopped:
            out.push_back(Item::stoppedBy(e));
            break;
        // An error makes no row of its own, though it still ends the saying before it. It shows
        // only as the live row, when it is the last entry.
        case Kind::errored:
        case Kind::push:
            break;
        }
    }

    if (n > 0) {
        const ActivityEntry &last = *others.back();
        if (last.kind == Kind::stopped) {
            // The person stopped the agent: nothing is live.
        } else if (status == SessionStatus::waiting && waitingFor == WaitingFor::stopped) {
            out.push_back(Item::live(last.kind == Kind::said ? std::optional(last.text) : std::nullopt,
                                     last.at, Now::stopped));
        } else if (last.kind == Kind::errored) {
            out.push_back(Item::live(last.text.isEmpty() ? std::nullopt : std::optional(last.text),
                                     last.at, Now::error));
        } else {
            Now kind = Now::finished;
            switch (status) {
            case SessionStatus::idle:
            case SessionStatus::gone:
                kind = Now::finished;
                break;
            case SessionStatus::waiting:
                kind = waitingFor == WaitingFor::answer ? Now::asking : Now::finished;
                break;
            case SessionStatus::working:
                kind = background ? Now::background : Now::working;
                break;
            }
            // A finished turn whose last entry is the request has no reply to show, so no live row
            // is added.
            if (!(kind == Now::finished && last.kind == Kind::asked))
                out.push_back(Item::live(last.kind == Kind::said ? std::optional(last.text) : std::nullopt,
                                         last.at, kind));
        }
    }

    // The place is searched anew for each push, as inserting invalidates the iterators.
    for (const ActivityEntry *push : pushes) {
        auto at = out.end();
        for (auto it = out.begin(); it != out.end(); ++it) {
            const auto time = it->placementTime();
            // Strictly later, so a push at the same moment as a row goes after it, and pushes
            // sharing a time keep their order. With a past row at 10:01 and the live one since
            // 10:03, a push at 10:02 lands between them and one at 10:05 after both.
            if (time && *time > push->at) {
                at = it;
                break;
            }
        }
        out.insert(at, Item::pushed(*push));
    }
    return out;
}

ActivityTimeline::StoppedTurn ActivityTimeline::stoppedTurn(const std::vector<ActivityEntry> &entries,
                                                            std::optional<StoppedBecause> reason,
                                                            const std::optional<QDateTime> &since,
                                                            const AgentKind &agent, const QStringList &sent, bool isMac)
{
    const ActivityEntry *asked = nullptr;
    // Searched from the back, since the turn that stopped began with the latest request.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->kind == ActivityEntry::Kind::asked) {
            asked = &*it;
            break;
        }

    StoppedTurn turn;
    // A stop time before the request would give a negative span, so the duration is then left off.
    // Asked at 10:00:00 and stopped at 10:02:30 gives the text for 150 seconds.
    if (asked && since && since->isValid() && *since >= asked->at)
        turn.overline = u"Stopped · after "_s + elapsedText(double(asked->at.msecsTo(*since)) / 1000.0);
    else
        turn.overline = u"Stopped"_s;

    if (!reason) {
        turn.reason = u"It won't go on by itself."_s;
    } else {
        switch (*reason) {
        case StoppedBecause::error: {
            QString text;
            // The error's own words are used only when it is the very last entry; otherwise, or if
            // they are blank, a general sentence names the program.
            if (!entries.empty() && entries.back().kind == ActivityEntry::Kind::errored)
                text = entries.back().text.trimmed();
            turn.reason = text.isEmpty() ? programName(agent) + u" hit an error."_s : text;
            break;
        }
        case StoppedBecause::sleep:
            turn.reason = "Your "_L1 + (isMac ? "Mac"_L1 : "computer"_L1) + " went to sleep, and the request didn't come back."_L1;
            break;
        case StoppedBecause::quiet:
            turn.reason = u"Nothing has happened for a while."_s;
            break;
        }
    }

    // Without any words to send, both the resend text and the note on why it is unavailable stay
    // unset.
    if (!asked || isTrimmedEmpty(asked->text))
        return turn;
    // No length means the text was not cut and can be resent as it stands.
    const std::optional<qint64> length = LinkBudget::cutLength(asked->text);
    if (!length) {
        turn.resend = asked->text;
        return turn;
    }
    // Resent, the link's copy would end in its cut marker: only the whole the person sent will do.
    const auto whole = std::find_if(sent.crbegin(), sent.crend(), [&](const QString &s) {
        return qint64(s.size()) == *length && LinkBudget::isCutFrom(asked->text, s);
    });
    if (whole != sent.crend())
        turn.resend = *whole;
    else
        turn.resendUnavailable = QString::fromUtf8(kTooLongToResend);
    return turn;
}

QString ActivityTimeline::stoppedHeadline(const AgentKind &agent)
{
    return agent.displayName() + u" stopped partway through this reply."_s;
}

// A step with no done flag counts as still running and gets its elapsed time after the dot; a
// start later than now counts as 0 seconds.
QString ActivityTimeline::stepText(const SessionStep &step, const QDateTime &now)
{
    if (step.done.value_or(false))
        return step.text;
    return step.text + u" · "_s + elapsedText(runningSeconds(step.at, now));
}

} // namespace quorvel
