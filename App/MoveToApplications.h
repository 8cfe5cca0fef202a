#pragma once

// The offer to move the application into the Applications folder and reopen it from there.
// Linux has no such folder for applications to move into: the package manager or the person
// places the program, so the start never makes the offer.

namespace quorvel::MoveToApplications {

// True when it has begun moving and relaunching (the start then does nothing more); always
// false here, without asking anything.
bool offerIfNeeded();

} // namespace quorvel::MoveToApplications
