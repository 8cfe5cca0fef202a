#pragma once

// How a tab's stored page scheme becomes the appearance its page is drawn in, and the one
// flip rule of the controls: from what is shown to its opposite, never back to system.

#include "Features/Toolbox/Model/ToolboxLayout.h"

namespace quorvel::pageScheme {

// True when the page is drawn dark, given whether the application is dark.
inline bool shownDark(BrowserScheme stored, bool appDark)
{
    return stored == BrowserScheme::system ? appDark : stored == BrowserScheme::dark;
}
inline BrowserScheme next(bool shownIsDark)
{
    return shownIsDark ? BrowserScheme::light : BrowserScheme::dark;
}
// The page is drawn in the other appearance than the application.
inline bool forced(BrowserScheme stored, bool appDark)
{
    return shownDark(stored, appDark) != appDark;
}

} // namespace quorvel::pageScheme
