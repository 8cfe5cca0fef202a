#include "App/ApplicationParts.h"

#include "UI/Controls/KeyboardFocusRing.h"
#include "UI/ScrollBarStyle.h"

namespace quorvel {

void installApplicationParts()
{
    // Where the keyboard's focus is, drawn on every window of the application.
    ui::KeyboardFocusRing::install();
    // The standard widgets in Fusion, with the application's own thin scroll bars.
    ui::ScrollBarStyle::install();
}

} // namespace quorvel
