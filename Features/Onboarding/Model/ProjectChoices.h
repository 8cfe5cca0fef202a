#pragma once

// Past conversations to the few project folders the walk-through offers, and the texts of
// their rows. Pure.

#include "Protocol/ConversationRecords.h"
#include "Protocol/Session.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <vector>

namespace quorvel::ProjectChoices {

struct Choice {
    QString path;
    AgentKind agent;
    QDateTime updatedAt;
    // The folder key of the path.
    QString id() const;
    bool operator==(const Choice &) const = default;
};

// Trimmed, trailing "/" dropped, the home folder (or another user's) written "~".
QString folderKey(const QString &path);

// At most six, newest first, one per folder key, temporary folders skipped.
std::vector<Choice> fromConversations(const std::vector<Conversation> &conversations, const QString &home);
// Below a system temporary folder and not inside `home`: a home that itself sits under /tmp
// (a live system, a throwaway account) still holds real projects.
bool isTemporary(const QString &path, const QString &home);
QSet<QString> firstTicked(const std::vector<Choice> &choices);
QString displayPath(const QString &path, const QString &home);
// By calendar days in the local time zone of `now`.
QString age(const QDateTime &of, const QDateTime &now);

} // namespace quorvel::ProjectChoices
