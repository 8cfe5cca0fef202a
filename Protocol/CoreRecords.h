#pragma once

// The records the service's frames carry, in one include.

#include "Protocol/Activity.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/Durations.h"
#include "Protocol/Endpoint.h"
#include "Protocol/Prompt.h"
#include "Protocol/Session.h"
#include "Protocol/SessionTexts.h"
#include "Protocol/TerminalScreen.h"
#include "Protocol/WireRecords.h"
