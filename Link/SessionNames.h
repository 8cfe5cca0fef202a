#pragma once

// Session names and the checks a new session passes. A session's id is "qv-" and the slug of
// its name; a name is taken when that id belongs to a session of the computer that is not gone.

#include "Protocol/ConversationRecords.h"

#include <QSet>
#include <QString>

namespace quorvel {

inline constexpr int kSessionNameLimit = 40;

// Lower-cased; runs of anything but a-z and 0-9 become one "-" between kept characters; cut
// at 40 (a "-" the cut leaves stays); "session" when nothing is left.
QString sessionSlug(const QString &text);
inline QString sessionIdFor(const QString &name) { return QStringLiteral("qv-") + sessionSlug(name); }

// The folder's last path piece ("home" for none or "~"), then "-2", "-3", ... until its id is
// not taken. The name is returned as it stands, however long.
QString uniqueSessionName(const QString &folder, const QSet<QString> &taken);

// The launcher's name for a folder: as uniqueSessionName, but the piece is cut at a character
// boundary, trailing blanks dropped, so that the name with its "-N" holds at most 40 characters;
// otherwise a folder with a long last piece could never be started.
QString launcherSessionName(const QString &folder, const QSet<QString> &taken);

// The first of: the length message, the full-path message, nothing for an empty name, the
// running-session message; none when the session may be made.
std::optional<QString> newSessionProblem(const QString &name, const QString &folder, const QSet<QString> &taken);
bool isNewSessionComplete(const QString &name, const QString &folder);

// The name of a session that resumes a conversation: the title's leading whole words under 38
// characters ("resumed" when they slug to nothing), with "-2", "-3", ... until free.
QString resumedSessionName(const Conversation &conversation, const QSet<QString> &taken);

} // namespace quorvel
