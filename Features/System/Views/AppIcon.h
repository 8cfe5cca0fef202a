#pragma once

// The application's own icon, built into the resources: the SVG and the hicolor pictures
// (Resources/AppIcon). main sets it as the window icon before the tray and the dock ring
// take it, so that both draw over it.

#include <QIcon>

#include <array>

namespace quorvel::AppIcon {

// The sizes a window icon carries.
inline constexpr std::array sizes {16, 22, 24, 32, 48, 64, 128, 256};

QIcon icon();

} // namespace quorvel::AppIcon
