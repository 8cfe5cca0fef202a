/*
 * Holds the writes that reach beyond one flag: opening the command center closes the gallery,
 * toggling the gallery open closes the command center, and the sidebar combines a stored choice
 * with an unstored one for an empty computer.
 */
#include "App/Presentation.h"

#include "App/Links.h"
#include "Connection/HealthCheck.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/System/Model/SettingsStore.h"

namespace quorvel {

Presentation::Presentation(const Links &links, QObject *parent)
    : QObject(parent), hasDebugFeatures(hasBuildStamp()), m_links(links)
{
    // Set directly, so that loading neither notifies nor writes the setting back.
    m_isSidebarCollapsed = settings::sidebarCollapsed.value(SettingsStore::standard());
}

void Presentation::setShowsCommandCenter(bool value)
{
    storeWithEffect(m_showsCommandCenter, value, this, &Presentation::showsCommandCenterChanged, [this] {
        if (m_showsCommandCenter)
            setShowsGallery(false);
    });
}

void Presentation::toggleGallery()
{
    if (!hasDebugFeatures)
        return;
    if (!m_showsGallery)
        setShowsCommandCenter(false);
    setShowsGallery(!m_showsGallery);
}

void Presentation::startNewGroup()
{
    // The group flag goes first, so whoever reacts to the session flag already finds it set.
    setCreatingGroup(true);
    setCreatingSession(true);
}

void Presentation::setSidebarCollapsed(bool value)
{
    storeWithEffect(m_isSidebarCollapsed, value, this, &Presentation::isSidebarCollapsedChanged, [this] {
        settings::sidebarCollapsed.set(m_isSidebarCollapsed);
    });
}

bool Presentation::looksSidebarCollapsed() const
{
    return m_isSidebarCollapsed || (m_links.isShownComputerEmpty() && !m_showsEmptySidebar);
}

void Presentation::setSidebarCollapsedByPerson(bool collapse)
{
    if (collapse == looksSidebarCollapsed())
        return;
    if (m_links.isShownComputerEmpty()) {
        setShowsEmptySidebar(!collapse);
        // Hiding ends here and leaves the stored choice alone; showing goes on, since a stored
        // collapse would still hide the sidebar.
        if (collapse)
            return;
    }
    setSidebarCollapsed(collapse);
}

} // namespace quorvel
