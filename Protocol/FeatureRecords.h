#pragma once

// Every record the features' frames carry, for the frame coders.

#include "Protocol/CanvasRecords.h"
#include "Protocol/ChangesRecords.h"
#include "Protocol/CommandCenterRecords.h"
#include "Protocol/CommentRecords.h"
#include "Protocol/ConversationRecords.h"
#include "Protocol/HighlightRecords.h"
#include "Protocol/LimitRecords.h"
#include "Protocol/ModelRecords.h"
#include "Protocol/PlanRecords.h"
#include "Protocol/PublishingRecords.h"
#include "Protocol/PushRecords.h"
#include "Protocol/VoiceRecords.h"
