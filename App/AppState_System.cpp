// The application state's part in the diagnostics: the problem report of the moment and the
// search palette's switch that the screen name reads.

#include "App/AppState.h"

#include "Features/System/Model/ProblemReport.h"
#include "Features/System/Model/Recovery.h"

namespace quorvel {

ProblemReport AppState::problemReport() const
{
    return ProblemReport::make(m_recovery ? m_recovery->incident() : std::nullopt, m_daemonVersion, currentScreenName());
}

void AppState::toggleSearch()
{
    if (m_phase.isReady())
        setSearching(!m_isSearching);
}

} // namespace quorvel
