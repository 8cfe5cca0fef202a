#pragma once

// The application's own icon, built into the resources: the SVG and the hicolor pictures
// (Resources/AppIcon). main sets it as the window icon before the tray and the dock ring
// take it, so that both draw over it.

#include <QIcon>

namespace quorvel::AppIcon {

QIcon icon();

} // namespace quorvel::AppIcon
