#pragma once

// The sidebar's settings.

#include "Features/System/Model/Setting.h"

namespace quorvel::settings {

// Whether each group's tool tabs are listed as rows under its sessions.
inline const Setting<bool> sidebarShowsTools {"quorvel.mac.sidebar.showsTools", true};
// Whether the main window's sidebar is hidden.
inline const Setting<bool> sidebarCollapsed {"quorvel.mac.sidebarCollapsed", false};
// The sidebar's width as the person last dragged it, in points.
inline const Setting<double> customSidebarWidth {"quorvel.mac.customSidebar.width", 600};

} // namespace quorvel::settings
