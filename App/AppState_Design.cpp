// The design state of a session as the search rows show it. No canvas design mode exists yet,
// so the state is the turn read from the session's activity, as its pane and sidebar row read it.

#include "App/AppState.h"

#include "Link/SessionTurn.h"

namespace quorvel {

std::optional<QString> AppState::designWord(const Session &session) const
{
    return turnKind::designWord(session, sessionTurn(shownLink(), session));
}

} // namespace quorvel
