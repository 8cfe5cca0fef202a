#include "App/ApplicationParts.h"

#include "UI/Controls/KeyboardFocusRing.h"

namespace quorvel {

void installApplicationParts()
{
    // Where the keyboard's focus is, drawn on every window of the application.
    ui::KeyboardFocusRing::install();
}

} // namespace quorvel
