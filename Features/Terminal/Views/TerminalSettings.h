#pragma once

// The terminals' settings.

#include "Features/System/Model/Setting.h"

namespace quorvel::settings {

// Whether a terminal suggests commands as the person types.
inline const Setting<bool> terminalSuggestions {"quorvel.mac.terminalSuggestions", true};
// Per paired computer (by its id): whether its terminals' programs may set the clipboard.
inline const KeyedSetting<bool> terminalClipboardAllowed {"quorvel.mac.terminalClipboardAllowed.", false};

} // namespace quorvel::settings
