/*
 * Toggles the debug gallery, hiding the command center before it opens.
 */
#include "App/AppState.h"

namespace quorvel {

void AppState::toggleGallery()
{
    if (!hasDebugFeatures)
        return;
    if (!m_showsGallery)
        setShowsCommandCenter(false);
    setShowsGallery(!m_showsGallery);
}

} // namespace quorvel
