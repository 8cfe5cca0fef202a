#pragma once

// Every menu of the application (context menus, the toolbox's "+", the ··· menus, the menu
// bar's) in the kit's text face: a menu is a window of its own, so it takes the desktop's
// font, not the face of the view it opens from. Installed once for the whole application.

namespace quorvel::ui {

void installMenuFace();

} // namespace quorvel::ui
