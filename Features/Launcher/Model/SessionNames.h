#pragma once

// Names for new sessions that no running session of the computer has yet.

#include "Protocol/ConversationRecords.h"

#include <QString>

#include <functional>

namespace quorvel {

// `isTaken` tells whether a session made with a name would meet a running one; the caller
// compares the id a name would give with the running sessions' ids.
using NameTaken = std::function<bool(const QString &name)>;

// The folder's last path piece ("session" when there is none), with " 2", " 3", ... added
// until the name is free.
QString uniqueSessionName(const QString &folder, const NameTaken &isTaken);
// The name of a session that resumes a past conversation: from its folder, likewise free.
QString resumeSessionName(const Conversation &conversation, const NameTaken &isTaken);

} // namespace quorvel
