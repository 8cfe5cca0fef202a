#pragma once

// Past agent conversations a computer's service found, the rules every list of them shares,
// and the folder listing the launcher asks for.

#include "Protocol/Session.h"
#include "Protocol/WireCoding.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace quorvel {

struct Conversation {
    QString id;
    // Absent means claude wherever a conversation is shown, deleted or resumed.
    std::optional<AgentKind> agent;
    QString cwd;
    QString title;
    std::optional<QString> lastPrompt;
    QDateTime updatedAt;
    std::optional<bool> archived;
    std::optional<bool> running;
    std::optional<QString> sessionId;
    std::optional<QString> copyOf;

    bool isArchived() const { return archived.value_or(false); }
    bool isRunning() const { return running.value_or(false); }

    // The id of the live session (status other than gone) that runs this conversation.
    std::optional<QString> liveSessionId(const std::vector<Session> &sessions) const;

    static Conversation decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const Conversation &) const = default;
};

// The text case-folded with combining marks removed, for searches that ignore case and
// diacritics ("Café" holds "cafe").
QString searchFolded(const QString &text);
// The text's words at any Unicode white space, empty pieces dropped.
QStringList whitespaceWords(const QString &text);

namespace ConversationList {

struct Section {
    QString cwd;
    std::vector<Conversation> conversations;

    const QString &id() const { return cwd; }
    bool operator==(const Section &) const = default;
};

// Conversations that are not archived and hold every word of the query (case and diacritics
// ignored) in their title, last prompt or folder, grouped by folder; newest first throughout.
std::vector<Section> sections(const std::vector<Conversation> &conversations, const QString &query);

// "now", "12 min", "3 h", "Yesterday", else the abbreviated month and day.
QString ageText(const QDateTime &date, const QDateTime &now, const QTimeZone &zone = QTimeZone::systemTimeZone(),
    const QLocale &locale = QLocale());

} // namespace ConversationList

// One folder listed by a computer's service, with the names of the folders directly inside it.
struct FolderListing {
    QString path;
    std::vector<QString> folders;
    std::optional<bool> missing;
    std::optional<bool> truncated;

    bool isMissing() const { return missing.value_or(false); }
    bool isTruncated() const { return truncated.value_or(false); }

    static FolderListing decode(const wire::ObjectReader &r);
    void encode(wire::ObjectWriter &w) const;
    bool operator==(const FolderListing &) const = default;
};

} // namespace quorvel
