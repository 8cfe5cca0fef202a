#pragma once

// The status ring around the application's icon, painted into a 1024 x 1024 image that
// becomes the window's and the tray's icon: one arc per kind of session clockwise from
// twelve o'clock, or a dashed faint ring over a faded icon while no computer is reachable.

#include "Features/System/Model/DockCounts.h"
#include "UI/Palette.h"

#include <QImage>
#include <QPainterPath>

#include <optional>

namespace quorvel {

namespace DockTile {

inline constexpr int kSide = 1024;

// The ring's centre line for a square of `side`, clockwise from the top's middle.
QPainterPath ringPath(double side);
// `base` drawn into the square, then the ring for `counts`.
QImage render(const DockCounts &counts, const QImage &base, std::optional<ui::ColorScheme> scheme = std::nullopt);

// The shared base picture, a 1024 x 1024 copy of the application's icon. Only the run's first
// call takes the window icon: later the window icon may already carry the ring.
void prepareBaseIcon();
const QImage &baseIcon();

} // namespace DockTile

} // namespace quorvel
