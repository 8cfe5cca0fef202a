#pragma once

// The offer to move the application into the Applications folder and reopen it from there.
// Linux has no such folder for applications to move into: the package manager or the person
// places the program, so the offer never applies and its menu item is hidden.

namespace quorvel::MoveToApplications {

// Whether moving is possible on this desktop.
constexpr bool isAvailable() { return false; }
// What the offer answers here: not available, so there is nothing to move.
inline const char *unavailableText() { return "not available"; }
// True when it has begun moving and relaunching (the start then does nothing more); always
// false here, without asking anything.
bool offerIfNeeded();

} // namespace quorvel::MoveToApplications
