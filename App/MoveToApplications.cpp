/*
 * A constant answer: no state is read and nothing is shown.
 */
#include "App/MoveToApplications.h"

namespace quorvel::MoveToApplications {

bool offerIfNeeded() { return false; }

} // namespace quorvel::MoveToApplications
