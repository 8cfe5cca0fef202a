/*
 * Sorts a session's turn by what happened since its last prompt, then words its status. The
 * prompt's text, the later entries and the caller's planning and designing flags are weighed in a
 * fixed order, and the first match wins. The status text tries the states without a running time
 * first, and otherwise joins a word for the status or turn to the time since the status began.
 */
#include "Features/Session/Model/TurnKind.h"

#include "Features/Session/Model/ActivityTimeline.h"
#include "Protocol/Durations.h"

namespace quorvel::turnKind {

namespace {

std::optional<size_t> lastAsked(const std::vector<ActivityEntry> &entries)
{
    // The test runs before the decrement, so the unsigned index never wraps: three entries are
    // visited as 2, 1, 0, and an empty list not at all.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i].kind == ActivityEntry::Kind::asked)
            return i;
    return std::nullopt;
}

} // namespace

bool askedForCanvas(const std::vector<ActivityEntry> &entries)
{
    const auto asked = lastAsked(entries);
    if (!asked)
        return false;
    const QString &text = entries[*asked].text;
    if (text.contains(QLatin1String("<design-canvas ")) || text.contains(QLatin1String("<canvas-annotations ")))
        return true;
    // The path counts only in a reply after the prompt, so canvas work in an earlier turn does not
    // colour this one.
    for (size_t i = *asked + 1; i < entries.size(); ++i)
        if (entries[i].kind == ActivityEntry::Kind::said && entries[i].text.contains(QLatin1String(".quorvel/canvas")))
            return true;
    return false;
}

TurnKind of(const std::vector<ActivityEntry> &entries, bool planning, bool designing)
{
    const auto asked = lastAsked(entries);
    // Without a prompt there is nothing to read: planning alone decides, and designing is not
    // looked at.
    if (!asked)
        return planning ? TurnKind::plan : TurnKind::work;
    // A push that went through outranks the rest, even in a turn that began as a build; a failed
    // one is passed over.
    for (size_t i = *asked + 1; i < entries.size(); ++i)
        if (entries[i].kind == ActivityEntry::Kind::push && !entries[i].failed)
            return TurnKind::push;
    const QString &text = entries[*asked].text;
    if (text.startsWith(QLatin1String("Build the design on the canvas:")) || text.startsWith(QLatin1String("Build this plan.")))
        return TurnKind::build;
    if (planning)
        return TurnKind::plan;
    if (designing)
        return TurnKind::design;
    if (askedForCanvas(entries))
        return TurnKind::design;
    return TurnKind::work;
}

QString workingWord(TurnKind turn)
{
    switch (turn) {
    case TurnKind::plan: return QStringLiteral("Planning");
    case TurnKind::design: return QStringLiteral("Designing");
    case TurnKind::build: return QStringLiteral("Building");
    case TurnKind::work:
    case TurnKind::push: break;
    }
    return QStringLiteral("Working");
}

QString finishedWord(TurnKind turn)
{
    switch (turn) {
    case TurnKind::plan: return QStringLiteral("Planned");
    case TurnKind::design: return QStringLiteral("Designed");
    case TurnKind::build: return QStringLiteral("Built");
    case TurnKind::push: return QStringLiteral("Pushed");
    case TurnKind::work: break;
    }
    return QStringLiteral("Done");
}

} // namespace quorvel::turnKind

namespace quorvel {

std::optional<QString> PaneStatusText::untimed(const Session &s)
{
    // The order matters: a waiting answer is named even while background tasks run, and background
    // work is named before an ended status.
    if (s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::answer)
        return QStringLiteral("Needs you");
    if (s.status == SessionStatus::waiting && s.waitingFor == WaitingFor::stopped)
        return QStringLiteral("Stopped partway");
    if (s.hasBackgroundWork())
        return backgroundSummary(qint64(s.background->size()));
    if (s.status == SessionStatus::gone)
        return QStringLiteral("Ended");
    return std::nullopt;
}

std::optional<QDateTime> PaneStatusText::countsFrom(const Session &s)
{
    // Shares untimed with text, so a start moment is given exactly when the text shows a time.
    return untimed(s) ? std::nullopt : std::optional(s.statusSince);
}

QString PaneStatusText::text(const Session &s, TurnKind turn, const QDateTime &at)
{
    if (const auto plain = untimed(s))
        return *plain;
    // The finished word is the fallback for a status that is neither idle nor working.
    QString word = turnKind::finishedWord(turn);
    if (s.status == SessionStatus::idle)
        word = QStringLiteral("Idle");
    else if (s.status == SessionStatus::working)
        word = turnKind::workingWord(turn);
    return word + QStringLiteral(" · ") + elapsedText(double(s.statusSince.msecsTo(at)) / 1000.0);
}

std::optional<QString> turnKind::designWord(const Session &session, TurnKind turn)
{
    if (session.status != SessionStatus::working || session.hasBackgroundWork())
        return std::nullopt;
    switch (turn) {
    case TurnKind::plan: return QStringLiteral("Planning");
    case TurnKind::design: return QStringLiteral("Designing");
    case TurnKind::build: return QStringLiteral("Building");
    default: break;
    }
    return std::nullopt;
}

} // namespace quorvel
