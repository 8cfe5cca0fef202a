/*
 * Derives what a pane shows and allows from a session's fields, mainly its status and what it
 * waits for. Each function tests its cases in order and returns at the first match, so the order
 * of the tests decides which rule wins.
 */
#include "Features/Session/Model/PaneState.h"

namespace quorvel {

PaneState::Foot PaneState::foot(const Session &session, const std::optional<Prompt> &prompt)
{
    // A known prompt wins over any status. The fallback covers a session that waits for an answer
    // while its prompt is not known.
    if (prompt)
        return Foot::forPrompt(*prompt);
    if (session.status == SessionStatus::waiting && session.waitingFor == WaitingFor::answer)
        return Foot::fallback();
    return Foot::nothing();
}

bool PaneState::shouldMarkSeen(const Session &session, bool hasPrompt, bool active)
{
    if (!active || session.status != SessionStatus::waiting)
        return false;
    // Waiting for an answer counts as seen only once the prompt itself is known.
    if (session.waitingFor == WaitingFor::answer)
        return hasPrompt;
    return true;
}

std::optional<KeyName> PaneState::interruptKey(const Session &session)
{
    if (session.status == SessionStatus::gone)
        return std::nullopt;
    // Tested before the working status, so a shell gets ctrlC even when idle.
    if (session.agent == AgentKind::shell())
        return KeyName::ctrlC;
    if (session.status == SessionStatus::working && !session.hasBackgroundWork())
        return KeyName::escape;
    return std::nullopt;
}

PaneState::Glyph PaneState::glyph(const Session &session, bool hasPrompt)
{
    if (hasPrompt)
        return {SessionStatus::waiting, WaitingFor::answer, false};
    // A background list that is absent or empty does not count, nor does one on a session that is
    // not working.
    const bool background = session.status == SessionStatus::working && session.background
        && !session.background->empty();
    return {session.status, session.waitingFor, background};
}

std::optional<QString> PaneState::desktopHandoffProblem(const Session &session, bool desktopInstalled)
{
    if (!desktopInstalled)
        return QStringLiteral("Claude Desktop is not installed on this computer");
    if (session.status == SessionStatus::working)
        return QStringLiteral("Claude is working: open it in Claude Desktop when its turn is over");
    if (session.status == SessionStatus::gone)
        return QStringLiteral("The session has ended");
    if (session.needsAnswer())
        return QStringLiteral("Claude is waiting for an answer: answer it first");
    // Either a context or an earlier session it was resumed from is enough.
    if (!session.context && !session.resumedFrom)
        return QStringLiteral("Send a prompt first: Claude Desktop cannot open a session that has no exchange yet");
    return std::nullopt;
}

} // namespace quorvel
