#pragma once

// Whether the desktop composes windows, so that a window's transparent pixels show what lies
// under it. Without a compositing manager an X server draws them black: a rounded window then
// cuts its shape with a mask instead.

namespace quorvel::ui {

// True off X11 (the platform composes, or there are no other windows), and on X11 while some
// client owns the compositing manager's selection of the first screen.
bool compositingManagerRuns();

} // namespace quorvel::ui
